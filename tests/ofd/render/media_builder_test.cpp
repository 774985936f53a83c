// audio and video elements through the render walk: the kind of a source,
// its resource, repeated sources and the links that play them.
#include <gtest/gtest.h>

#include <string>

#include "ofd/render/builders.h"
#include "render/render_fixture.h"

using rendertest::logHas;
using rendertest::render;

namespace {

TEST(MediaBuilder, KindAndFormatFromThePathPartOfTheSource) {
    const struct {
        const char* source;
        const char* kind;
        const char* format;
    } cases[] = {
        {"clip.MP4", "Video", "MP4"},
        {"song.Mp3", "Audio", "Mp3"},
        {"a/b.webm", "Video", "webm"},
        {"voice.aiff", "Audio", "aiff"},
        {"https://example.com/talk.mp3?token=a.b#t=10", "Audio", "mp3"},
        {"https://example.com/stream?file=x.mp4", "", "com/stream"},
        {"media.dir/intro", "", "dir/intro"},
        {"notes.txt", "", "txt"},
        {"noextension", "", ""},
    };
    for (const auto& c : cases) {
        std::string kind;
        std::string format;
        classifyMedia(c.source, kind, format);
        EXPECT_EQ(kind, c.kind) << c.source;
        EXPECT_EQ(format, c.format) << c.source;
    }
}

TEST(MediaBuilder, SourcesBecomeResourcesAndIdsPlayThem) {
    const struct {
        const char* element;
        const char* type;  // "" when refused
        const char* mediaFileEnd;
        int action;
    } cases[] = {
        {"<video id=\"m\" src=\"clip.MP4\"></video>", "Video", ".MP4", ACTION_MOVIE},
        {"<video id=\"m\" src=\"song.mp3\"></video>", "Audio", ".mp3", ACTION_SOUND},
        {"<audio id=\"m\" src=\"film.mkv\"></audio>", "Video", ".mkv", ACTION_MOVIE},
        {"<audio src=\"x.wav\"></audio>", "Audio", ".wav", -1},
        {"<div src=\"inherited.ogg\"><audio id=\"m\"></audio></div>", "Audio", ".ogg",
         ACTION_SOUND},
        // Refused: the render walk's Goto takes the id.
        {"<audio id=\"m\" src=\"notes.txt\"></audio>", "", "", ACTION_GOTO},
        {"<audio id=\"m\" src=\"notes\"></audio>", "", "", ACTION_GOTO},
        {"<audio id=\"m\" src=\"\"></audio>", "", "", ACTION_GOTO},
        {"<audio id=\"m\"></audio>", "", "", ACTION_GOTO},
        {"<audio id=\"m\" src=\"data:audio/mp3;base64,AAAA\"></audio>", "", "", ACTION_GOTO},
    };
    for (const auto& c : cases) {
        const auto r = render(std::string("<html><body>") + c.element + "</body></html>");
        const Document& doc = r.document();
        if (*c.type == 0) {
            EXPECT_TRUE(doc.multiMedias.empty()) << c.element;
        } else {
            ASSERT_EQ(doc.multiMedias.size(), 1u) << c.element;
            const MultiMedia& media = *doc.multiMedias[0];
            EXPECT_EQ(media.type, c.type) << c.element;
            EXPECT_EQ(media.mediaFile,
                      std::string(c.type) + "_" + std::to_string(media.id) + c.mediaFileEnd);
            if (c.action == ACTION_MOVIE || c.action == ACTION_SOUND) {
                EXPECT_EQ(doc.namedDestinations.at("#m").id, media.id) << c.element;
            }
        }
        if (c.action >= 0) {
            EXPECT_EQ(doc.namedDestinations.at("#m").kind, c.action) << c.element;
        }
    }
    EXPECT_TRUE(logHas("[LOG_ERROR] file type not supported for src"));
    EXPECT_TRUE(logHas("[LOG_ERROR] audio/video src is null"));
    EXPECT_TRUE(logHas("[LOG_ERROR] audio/video src is a data: URL; not supported"));
}

TEST(MediaBuilder, ARepeatedSourceSharesItsResourceAndStillPlays) {
    const auto r = render(
        "<html><body><audio id=\"first\" src=\"again.mp3\"></audio>"
        "<audio id=\"second\" src=\"again.mp3\"></audio><video id=\"first\" src=\"v.mp4\">"
        "</video></body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.multiMedias.size(), 2u);
    const int audio = doc.multiMedias[0]->id;
    EXPECT_EQ(doc.namedDestinations.at("#first").id, audio);  // the first of a name stays
    EXPECT_EQ(doc.namedDestinations.at("#first").kind, ACTION_SOUND);
    EXPECT_EQ(doc.namedDestinations.at("#second").kind, ACTION_SOUND);
    EXPECT_EQ(doc.namedDestinations.at("#second").id, audio);
    EXPECT_TRUE(logHas("[LOG_WARN] audio/video src 'again.mp3' already exists"));
}

TEST(MediaBuilder, ARefusedSourceIsNotTaken) {
    // Refused for its extension, the source stays free for an attachment.
    const auto r = render(
        "<html><body><video src=\"minutes.doc\"></video><embed src=\"minutes.doc\">"
        "</body></html>");
    EXPECT_TRUE(r.document().multiMedias.empty());
    EXPECT_EQ(r.document().attachments.size(), 1u);
}

}  // namespace
