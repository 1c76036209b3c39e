#include "UiSource.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/ChunkHeader.h"

namespace {

struct Part {
    std::vector<UiKeySetSource> keySets;
    std::vector<UiObjectSource> objects;
    std::vector<UiSceneSource> scenes;
    std::vector<UiTextureSource> textures;
    std::vector<UiFontSource> fonts;
    std::map<uint32_t, std::string> strings;
};

// Where a text record keeps what its options set.
constexpr uint32_t kTextFont = 0;
constexpr uint32_t kTextString = 4;
constexpr uint32_t kTextScissor = 16;
constexpr uint32_t kTextJustification = 40;
constexpr uint32_t kTextWordWrap = 42;

// A name, or a hash written as 0x followed by hex digits.
uint32_t NameHash(const std::string& word)
{
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        return static_cast<uint32_t>(std::strtoul(word.c_str() + 2, nullptr, 16));
    return Hash(word.c_str());
}

class LineReader {
public:
    explicit LineReader(const std::string& line) : m_in(line) {}

    bool Word(std::string* w) { return static_cast<bool>(m_in >> *w); }
    // The rest of the line, one quoted text: \n is a line feed, \" a quote.
    bool Quoted(std::string* text)
    {
        std::string rest;
        std::getline(m_in, rest);
        const size_t open = rest.find('"');
        const size_t close = rest.rfind('"');
        if (open == std::string::npos || close == open)
            return false;
        text->clear();
        for (size_t i = open + 1; i < close; ++i) {
            if (rest[i] == '\\' && i + 1 < close) {
                ++i;
                text->push_back(rest[i] == 'n' ? '\n' : rest[i]);
            } else {
                text->push_back(rest[i]);
            }
        }
        return true;
    }
    template <typename T>
    bool Number(T* v)
    {
        std::string w;
        if (!Word(&w))
            return false;
        char* end = nullptr;
        const double d = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != 0)
            return false;
        *v = static_cast<T>(d);
        return true;
    }

private:
    std::istringstream m_in;
};

bool KindOf(const std::string& word, uint32_t* type)
{
    if (word.size() != 4)
        return false;
    const char name[5] = {word[0], word[1], word[2], word[3], 0};
    *type = ChunkId(name);
    return !UiObjectRecord(*type, 0, 0, 0.0f, 0.0f).empty();
}

// Reads the options after a key's name; false with `error` set.
bool ReadKey(LineReader& in, UiKeySource* key, std::string* error)
{
    std::string option;
    bool framed = false;
    while (in.Word(&option)) {
        bool ok = true;
        if (option == "frame") {
            ok = in.Number(&key->frame);
            framed = true;
        } else if (option == "rgba") {
            uint32_t c[4] = {};
            ok = in.Number(&c[0]) && in.Number(&c[1]) && in.Number(&c[2]) && in.Number(&c[3]);
            key->r = static_cast<uint8_t>(c[0]);
            key->g = static_cast<uint8_t>(c[1]);
            key->b = static_cast<uint8_t>(c[2]);
            key->a = static_cast<uint8_t>(c[3]);
        } else if (option == "pos") {
            ok = in.Number(&key->x) && in.Number(&key->y);
        } else if (option == "scale") {
            ok = in.Number(&key->scaleX) && in.Number(&key->scaleY);
        } else if (option == "rot") {
            ok = in.Number(&key->rotation);
        } else if (option == "z") {
            ok = in.Number(&key->z);
        } else if (option == "priority") {
            ok = in.Number(&key->priority);
        } else if (option == "off") {
            key->isOn = 0;
        } else {
            *error = "unknown key option \"" + option + "\"";
            return false;
        }
        if (!ok) {
            *error = "bad value after \"" + option + "\"";
            return false;
        }
    }
    if (!framed)
        *error = "a key needs its frame";
    return framed;
}

bool ReadObject(LineReader& in, UiObjectSource* object, std::string* error)
{
    std::string kind;
    if (!in.Word(&kind) || !KindOf(kind, &object->type)) {
        *error = "unknown object kind \"" + kind + "\"";
        return false;
    }
    uint32_t keys = 0;
    uint32_t text[3] = {}; // font, string, scissor
    uint16_t justification = 0;
    bool wrap = false;
    int32_t layer = 0;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    std::string option;
    while (in.Word(&option)) {
        bool ok = true;
        std::string word;
        if (option == "keys") {
            ok = in.Word(&word);
            keys = NameHash(word);
        } else if (option == "layer") {
            ok = in.Number(&layer);
        } else if (option == "anchor") {
            ok = in.Number(&anchorX) && in.Number(&anchorY);
        } else if (option == "children" && object->type == ChunkId("GROP")) {
            while (in.Word(&word))
                object->children.push_back(NameHash(word));
        } else if (object->type == ChunkId("TEXT") && (option == "font" || option == "string" || option == "scissor")) {
            ok = in.Word(&word);
            text[option == "font" ? 0 : (option == "string" ? 1 : 2)] = NameHash(word);
        } else if (object->type == ChunkId("TEXT") && option == "justify") {
            ok = in.Number(&justification);
        } else if (object->type == ChunkId("TEXT") && option == "wrap") {
            wrap = true;
        } else {
            *error = "unknown object option \"" + option + "\"";
            return false;
        }
        if (!ok) {
            *error = "bad value after \"" + option + "\"";
            return false;
        }
    }
    object->record = UiObjectRecord(object->type, keys, layer, anchorX, anchorY);
    if (object->type == ChunkId("TEXT")) {
        StoreBE32(object->record.data() + kTextFont, text[0]);
        StoreBE32(object->record.data() + kTextString, text[1]);
        StoreBE32(object->record.data() + kTextScissor, text[2]);
        StoreBE16(object->record.data() + kTextJustification, justification);
        object->record[kTextWordWrap] = wrap ? 1 : 0;
    }
    return true;
}

bool ReadScene(LineReader& in, UiSceneSource* scene, std::string* error)
{
    std::string option;
    while (in.Word(&option)) {
        bool ok = true;
        if (option == "fit") {
            ok = in.Number(&scene->widescreenFlag);
        } else if (option == "size") {
            ok = in.Number(&scene->width) && in.Number(&scene->height);
        } else if (option == "objects") {
            std::string word;
            while (in.Word(&word))
                scene->objects.push_back(NameHash(word));
        } else {
            *error = "unknown scene option \"" + option + "\"";
            return false;
        }
        if (!ok) {
            *error = "bad value after \"" + option + "\"";
            return false;
        }
    }
    return true;
}

// A texture of one colour: a plain pixel source for the chip's formats.
bool ReadTexture(LineReader& in, uint32_t hash, UiTextureSource* texture, std::string* error)
{
    std::string format;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!in.Word(&format) || (format != "rgba8" && format != "rgb5a3") || !in.Number(&width) || !in.Number(&height) ||
        width == 0 || height == 0 || width > 1024 || height > 1024) {
        *error = "texture takes rgba8|rgb5a3 W H (1 to 1024) [fill R G B A]";
        return false;
    }
    uint32_t colour = 0xFFFFFFFFu;
    std::string option;
    if (in.Word(&option)) {
        uint32_t c[4] = {};
        if (option != "fill" || !in.Number(&c[0]) || !in.Number(&c[1]) || !in.Number(&c[2]) || !in.Number(&c[3])) {
            *error = "texture takes fill R G B A";
            return false;
        }
        colour = (c[0] & 0xFF) << 24 | (c[1] & 0xFF) << 16 | (c[2] & 0xFF) << 8 | (c[3] & 0xFF);
    }
    const std::vector<uint32_t> pixels(size_t{width} * height, colour);
    texture->hash = hash;
    texture->alphaType = format == "rgba8" ? 3 : 4;
    texture->width = texture->imageWidth = static_cast<uint16_t>(width);
    texture->height = texture->imageHeight = static_cast<uint16_t>(height);
    texture->image = format == "rgba8" ? EncodeRGBA8(pixels, texture->width, texture->height)
                                       : EncodeRGB5A3(pixels, texture->width, texture->height);
    return true;
}

void WritePart(Part& part, UiFileWriter* out)
{
    if (!part.textures.empty())
        out->AddChunk(ChunkId("PTEX"), TexturePayload(part.textures, out->NextPayloadOffset()));
    if (!part.keySets.empty())
        out->AddChunk(ChunkId("KFRM"), KeyFramePayload(part.keySets));
    if (!part.scenes.empty())
        out->AddChunk(ChunkId("SCNE"), ScenePayload(part.scenes));
    if (!part.objects.empty())
        out->AddChunk(ChunkId("OBJS"), ObjectPayload(part.objects));
    if (!part.fonts.empty())
        out->AddChunk(ChunkId("FONT"), FontPayload(part.fonts));
    if (!part.strings.empty())
        out->AddChunk(ChunkId("TEXT"), StringPayload(part.strings));
}

} // namespace

bool ParseUiSource(const std::string& text, UiSetSource* out, std::string* error, const UiGlyphBitmaps* glyphs)
{
    const UiGlyphBitmaps none;
    Part parts[2];
    Part* part = &parts[0];
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        LineReader in(line);
        std::string keyword;
        if (!in.Word(&keyword))
            continue;
        std::string name;
        std::string reason;
        bool ok = true;
        if (keyword == "part") {
            ok = in.Word(&name) && (name == "common" || name == "language");
            part = &parts[name == "language" ? 1 : 0];
            if (!ok)
                reason = "part is common or language";
        } else if (!in.Word(&name)) {
            ok = false;
            reason = "\"" + keyword + "\" needs a name";
        } else if (keyword == "keyset") {
            UiKeySetSource set;
            set.hash = NameHash(name);
            std::string option;
            while (ok && in.Word(&option)) {
                if (option == "size")
                    ok = in.Number(&set.width) && in.Number(&set.height);
                else if (option == "type")
                    ok = in.Number(&set.type);
                else
                    ok = false;
            }
            if (!ok)
                reason = "keyset takes size W H and type N";
            part->keySets.push_back(set);
        } else if (keyword == "key") {
            UiKeySource key;
            key.hash = NameHash(name);
            if (part->keySets.empty()) {
                ok = false;
                reason = "a key comes after its keyset";
            } else if ((ok = ReadKey(in, &key, &reason))) {
                part->keySets.back().keys.push_back(key);
            }
        } else if (keyword == "object") {
            UiObjectSource object;
            object.hash = NameHash(name);
            if ((ok = ReadObject(in, &object, &reason)))
                part->objects.push_back(object);
        } else if (keyword == "texture") {
            UiTextureSource texture;
            if ((ok = ReadTexture(in, NameHash(name), &texture, &reason)))
                part->textures.push_back(texture);
        } else if (keyword == "font") {
            // font NAME sheet TEXTURE: the sample font and its glyph sheet.
            std::string sheet;
            std::string texture;
            ok = in.Word(&sheet) && sheet == "sheet" && in.Word(&texture);
            if (ok) {
                auto [font, image] = MakeSheetFont(NameHash(name), NameHash(texture), glyphs != nullptr ? *glyphs : none);
                part->fonts.push_back(font);
                part->textures.push_back(image);
            } else {
                reason = "font takes sheet TEXTURE";
            }
        } else if (keyword == "string") {
            std::string value;
            if ((ok = in.Quoted(&value)))
                part->strings[NameHash(name)] = value;
            else
                reason = "string takes a quoted text";
        } else if (keyword == "scene") {
            UiSceneSource scene;
            scene.hash = NameHash(name);
            if ((ok = ReadScene(in, &scene, &reason)))
                part->scenes.push_back(scene);
        } else {
            ok = false;
            reason = "unknown keyword \"" + keyword + "\"";
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    WritePart(parts[0], &out->common);
    WritePart(parts[1], &out->language);
    return true;
}
