// Audio and video: sound and movie resources and the links that play them.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/builders.h"

namespace {

// Entries keep their leading dot and are lower case, matching the extension classifyMedia builds;
// video is tried before audio.
constexpr std::array<std::string_view, 9> VIDEO_EXTENSIONS = {
    ".mp4", ".mkv", ".avi", ".mov", ".wmv", ".flv", ".webm", ".mpeg", ".3gp"};
constexpr std::array<std::string_view, 8> AUDIO_EXTENSIONS = {".mp3", ".wav", ".flac", ".aac",
                                                              ".ogg", ".m4a", ".wma",  ".aiff"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

}  // namespace

// Splits at the last dot before any query or fragment: "clip.MP4?x=1" gives format "MP4" as
// written and kind "Video". Without a dot nothing is set; an extension in neither list sets only
// format, and kind stays as passed, so callers pass it empty.
void classifyMedia(const std::string& source, std::string& kind, std::string& format) {
    const std::string path = source.substr(0, source.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return;
    format = path.substr(dot + 1);
    std::string extension = path.substr(dot);
    // Only ASCII letters are lowered, enough for the listed extensions.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (listed(VIDEO_EXTENSIONS, extension)) {
        kind = "Video";
    } else if (listed(AUDIO_EXTENSIONS, extension)) {
        kind = "Audio";
    }
}

// Makes a document resource and, with an id, a named destination that plays it; nothing is placed
// on a page. Every path returns 0, failures being only logged.
int buildMediaObject(DOMNode* node, OFDRoot* root) {
    if (node == nullptr || root == nullptr || root->document == nullptr) return 0;
    const char* src = findAttribute(node, "src", true);
    if (src == nullptr) {
        logMessage(LOG_ERROR, "audio/video src is null");
        return 0;
    }
    const std::string source = src;
    // The loader reads only inline images; an inline medium would be stored empty.
    if (source.starts_with("data:")) {
        logMessage(LOG_ERROR, "audio/video src is a data: URL; not supported");
        return 0;
    }
    const UsedNames::Use* used = root->usedNames.find(source);
    // A source already used for something other than a medium is refused; an earlier medium falls
    // through and is shared.
    if (used != nullptr && used->kind != SOURCE_OF_MEDIA) {
        logErrorFormat("audio/video src '%s' already exists", describeSource(source).c_str());
        return 0;
    }
    std::string kind;
    std::string format;
    classifyMedia(source, kind, format);
    if (kind.empty()) {
        logMessage(LOG_ERROR, "file type not supported for src");
        return 0;
    }
    if (used != nullptr) {
        // The same medium again: one resource, and this element plays it too.
        logWarnFormat("audio/video src '%s' already exists", describeSource(source).c_str());
    }
    const int resourceId = root->getOrAddMedia(source, format, kind);
    // getOrAddMedia hands back the earlier resource for a repeated source, so only the first use
    // is registered.
    if (used == nullptr) root->usedNames.registerUniqueName(source, {SOURCE_OF_MEDIA, resourceId});
    if (const char* id = findAttribute(node, "id", false)) {
        ActionTarget target;
        target.kind = kind == "Audio" ? ACTION_SOUND : ACTION_MOVIE;
        target.id = resourceId;
        // emplace keeps an existing name: a later element with the same id leaves the first
        // destination.
        root->document->namedDestinations.emplace(std::string("#") + id, target);
    }
    return 0;
}
