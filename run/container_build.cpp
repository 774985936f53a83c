// The conversion job's run: template, layout, render walk, package parts.

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "base/config.h"
#include "base/error_policy.h"
#include "base/file_read.h"
#include "base/json_input.h"
#include "base/log_excerpt.h"
#include "base/logger.h"
#include "base/run_limits.h"
#include "base/speed_switches.h"
#include "base/utf8.h"
#include "base/worker_pool.h"
#include "layout/fonts.h"
#include "lazyxml/lazyxml.h"
#include "ofd/fetch/curl_library.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/attachment.h"
#include "ofd/model/document.h"
#include "ofd/model/engineering_object.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/resources.h"
#include "ofd/xml/xml_writer.h"
#include "run/container.h"
#include "run/layout_pipeline.h"
#include "template/render.h"

namespace {

constexpr size_t LOADER_WORKERS = 2;

// The first JSON value of the data file (anything after it is named in a
// warning); an object when the file cannot be opened. A file that cannot be
// used otherwise, or is not UTF-8, ends the run; syntax errors and values
// nested too deeply end it through the JSON error policy.
FifoJson readData(const std::string& path) {
    std::string text;
    const FileReadResult read = readCommandLineFile(path, MAX_DATA_FILE_BYTES, text);
    if (read == FileReadResult::CannotOpen) {
        logWarnFormat("data file cannot be read, rendering with an empty object: %s", path.c_str());
        return FifoJson::object();
    }
    if (read != FileReadResult::Ok) {
        inputErrorExit("data file " + std::string(describeFileRead(read)) + ": " + path);
    }
    const size_t bad = firstInvalidUtf8(text.data(), text.size());
    if (bad != std::string::npos) {
        inputErrorExit("data file is not valid UTF-8: " + path +
                       ": first bad sequence at byte offset " + std::to_string(bad));
    }
    // Only the first value is read; what follows it (a second object, a
    // stray character) is named, since the document then shows less than
    // the file holds.
    size_t rest = std::string::npos;
    FifoJson data = parseJsonText<FifoJson>(text, false, &rest);
    if (rest != std::string::npos) {
        const size_t lineStart = text.rfind('\n', rest);
        const size_t line =
            1 + static_cast<size_t>(std::count(text.begin(), text.begin() + rest, '\n'));
        const size_t column = lineStart == std::string::npos ? rest + 1 : rest - lineStart;
        logMessage(LOG_WARN, "data file has more after its first JSON value, from line " +
                                 std::to_string(line) + ", column " + std::to_string(column) +
                                 "; only the first value is read: " + path);
    }
    return data;
}

// A font whose subset did not reach the archive (the font file could not be
// read or subset: the loader logged why) is named by its family only, so
// that no font resource names a file the package lacks.
void dropMissingFontFiles(zip_t* archive, Document& document) {
    for (const auto& font : document.fonts) {
        if (font->fontFile.empty()) continue;
        const std::string entry = "Doc_0/Res/" + font->fontFile;
        if (archive != nullptr && zip_name_locate(archive, entry.c_str(), 0) >= 0) continue;
        logWarnFormat("font %s is not embedded, readers find it by its name",
                      font->fontName.c_str());
        font->fontFile.clear();
    }
}

}  // namespace

OFDContainer::OFDContainer(std::string templatePath, std::string dataPath, std::string outputPath)
    : PackageWriter(nullptr),
      templatePath(std::move(templatePath)),
      dataPath(std::move(dataPath)),
      ownsArchive(true),
      outputPath(std::move(outputPath)) {}

int OFDContainer::run(bool useTemplateEngine) {
    const Config* config = Config::getInstance();
    const RunLimits limits = config != nullptr ? readRunLimits(config->data) : RunLimits{};
    root = std::make_unique<OFDRoot>();
    root->maxPages = limits.pages;
    root->maxLayoutWorkPerNode = limits.layoutWorkPerNode;
    root->maxPageObjects = limits.pageObjects;
    packageBytes.limitTo(limits.packageBytes);
    root->maxRasterPixels = limits.rasterPixels;
    root->maxRasterPixelsPerPicture = limits.rasterPixelsPerPicture;
    root->maxRasterWorkPerPicture = limits.rasterWorkPerPicture;
    root->maxElements = limits.elements;
    root->workThreads = workThreads(limits);
    // Started now, in the background, so that they are there when the texts
    // are shaped.
    root->workerPool();
    if (speedPieceOff(SpeedPiece::LazyLibraries)) {
        lazyxml::library();
        curlLibrary();
    }
    LoaderSettings fetching;
    // Past a day it makes no difference; the clock's arithmetic stays in range.
    fetching.downloadTime = std::chrono::seconds(std::min<uint64_t>(limits.downloadSeconds, 86400));
    fetching.maxFetchedBytes = limits.fetchedBytes;
    fetching.packageBytes = &packageBytes;
    root->loader =
        std::make_unique<Loader>([this] { return archive(); }, &zipMutex, LOADER_WORKERS, fetching);
    if (!useTemplateEngine) {
        std::string html;
        const FileReadResult read =
            readCommandLineFile(templatePath, MAX_TEMPLATE_FILE_BYTES, html);
        if (read != FileReadResult::Ok) {
            logMessage(LOG_ERROR,
                       "Failed to open file:" + templatePath + " (" + describeFileRead(read) + ")");
            return 1;
        }
        return build(html);
    }
    std::string html;
    {
        // The data is freed as soon as the template is rendered, before the
        // package is written: nothing that can fail comes after the package
        // is in place. It is freed without allocating, also when memory has
        // run out while it was read or used.
        FifoJson data = readData(dataPath);
        const jsonhook::ReleaseAtEnd<FifoJson> freed(data);
        html = renderTemplateFile(templatePath, data, limits);
    }
    return build(html);
}

bool OFDContainer::registerFonts() {
    FontRecord* head = layoutResult->fonts;
    const bool embed = head != nullptr && head->embedFonts;
    for (FontRecord* font = head; font != nullptr; font = font->next) {
        // A font that no text object used has no resource and no subset.
        if (font->resourceId == 0) continue;
        // FontName is required, and readers find a font by it: a package
        // that names the font by nothing would draw its text in another.
        if (!isWritableAttributeValue(font->name)) {
            logMessage(LOG_ERROR, "font name '" + logExcerpt(font->name) + "' (" +
                                      std::to_string(font->name.size()) +
                                      " bytes) of the configuration cannot be written in the "
                                      "package: a reader takes 1 to " +
                                      std::to_string(MAX_XML_VALUE_BYTES) +
                                      " bytes, control characters left out");
            return false;
        }
        auto res = std::make_unique<FontRes>();
        res->id = font->resourceId;
        res->fontName = font->name;
        if (embed) {
            res->fontFile = "font_" + std::to_string(res->id) + ".ttf";
            Task task;
            task.glyphIds = font->usedGlyphs;
            task.source = font->path;
            task.entryName = "Doc_0/Res/" + res->fontFile;
            task.type = TASK_FONT_SUBSET;
            root->loader->addTask(task);
        }
        root->document->fonts.push_back(std::move(res));
    }
    return true;
}

int OFDContainer::writeParts() {
    Document& document = *root->document;
    // A page that no content starts on (content taller than a page runs over
    // it) is still a page of the document: it is written blank.
    const int lastIndex = document.pages.empty() ? -1 : document.pages.rbegin()->first;
    for (int index = 0; index < lastIndex; ++index) {
        if (document.pages.count(index) == 0)
            document.pages.emplace(index, document.newPage(index));
    }
    zip_t* const output = archive();
    int failures = writeOfdXml(output);
    logMessage(LOG_INFO, "build document struct is complete...");
    // Writes the blank page of a document without content, so the pages are
    // counted after it.
    failures += writeDocumentXml(output);
    failures += writePages(output);
    if (!document.fonts.empty()) {
        failures += writePublicRes(output);
        logMessage(LOG_INFO, "build font is complete...");
    }
    if (!document.multiMedias.empty()) {
        failures += writeDocumentRes(output);
        logMessage(LOG_INFO, "build resource is complete...");
    }
    if (!document.attachments.empty()) {
        failures += writeAttachments(output);
        logMessage(LOG_INFO, "build attachment is complete...");
    }
    if (!document.engineeringObjects.empty()) {
        failures += writeEngineeringObjects(output);
        logMessage(LOG_INFO, "build EngineeringObject is complete...");
    }
    if (document.customTags != nullptr) {
        failures += writeCustomTags(output);
        logMessage(LOG_INFO, "build custom tags is complete...");
    }
    return failures;
}

int OFDContainer::build(std::string_view html) {
    const auto start = std::chrono::system_clock::now();
    logMessage(LOG_INFO, "*******************************");
    logMessage(LOG_INFO, "build task start...");

    layoutResult = runLayoutPipeline(html, root.get());
    if (layoutResult == nullptr || root->failed || root->document == nullptr || !registerFonts()) {
        logMessage(LOG_ERROR, "build failed: no document was written");
        return 1;
    }
    root->loader->stop();
    dropMissingFontFiles(archive(), *root->document);
    // A resource or attachment that could not be fetched leaves its record
    // and its objects out of the package (the loader logged why).
    const std::set<std::string> missing = root->loader->missingEntries();
    root->document->dropMissingMedia(missing);
    dropUnfetchedAttachments(*root->document, missing);
    dropUnfetchedEngineeringObjects(*root->document, missing);

    // The package record now holds everything the parts are written from.
    destroyLayoutResult(std::exchange(layoutResult, nullptr));
    const int failures = writeParts();
    // Every part is made: the workers end while the archive is closed; then
    // libxml2, if an SVG needed it, is cleaned up.
    finishParts();
    root->document.reset();
    const int result = [this, failures] {
        root->stopWorkers();
        if (packageBytes.passed()) {
            logMessage(LOG_ERROR, "build failed: no document was written");
            return 1;
        }
        if (failures != 0) {
            // A package missing some of its parts is no document: write none.
            logErrorFormat("build failed: %d package parts could not be written", failures);
            return failures;
        }
        zip_t* const output = archive();
        if (output == nullptr || zip_close(output) < 0) {
            logErrorFormat("finalizing ZIP file: %s", output != nullptr
                                                          ? zip_strerror(output)
                                                          : "the archive could not be created");
            return 1;
        }
        zip = nullptr;  // closed: the file is written
        return 0;
    }();
    root->endWorkers();
    lazyxml::cleanup();
    if (result != 0) return result;
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now() - start);
    logInfoFormat("Total time spent: %d ms", static_cast<int>(elapsed.count() / 1000000));
    return 0;
}
