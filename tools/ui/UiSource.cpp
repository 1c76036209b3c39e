/*
 * Compiles the text form of a UI set into its chunks. The text is first expanded to plain lines,
 * then each line is parsed into one of two `Part`s, common or language, with a `part` line
 * switching between them and a `key` line joining the newest keyset of the current part. Checks
 * that need the whole set, such as whether a named font exists, wait until all lines are read.
 * Only then are the parts turned into chunks, so a text that fails leaves the output untouched.
 * The line parsers report a bare reason, and `ParseUiSource` puts the line number in front.
 */
#include "UiSource.h"

#include "UiExpand.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"

namespace {

// What a key set's keys carry beyond the plain values.
enum class KeyForm { kPlain, kGouraud, kParticle };

// `keyForms` must grow together with `keySets`, since a `key` line takes the last entry of both.
struct Part {
    std::vector<UiKeySetSource> keySets;
    std::vector<KeyForm> keyForms; // one per key set
    std::vector<UiObjectSource> objects;
    std::vector<UiSceneSource> scenes;
    std::vector<UiTextureSource> textures;
    std::vector<UiFontSource> fonts;
    // Ordered by hash. A second string of the same name replaces the first.
    std::map<uint32_t, std::string> strings;
};

// The fields object options set in each kind's record.
enum class FieldType { kHash, kInt32, kU16 };
struct ObjectField {
    uint32_t type;
    const char* option;
    uint32_t offset;
    FieldType field;
};
// An offset has to lie inside the kind's record as `UiObjectRecord` sizes it and clear of the
// common fields there, because the stores are not checked. In TEXT, for example, `blend` fills 52
// to 55 and the layer starts at 56.
const ObjectField kObjectFields[] = {
    {ChunkId("GNRC"), "pointer", 4, FieldType::kHash},   {ChunkId("GNRC"), "scissor", 8, FieldType::kHash},
    {ChunkId("GNRC"), "blend", 24, FieldType::kInt32},   {ChunkId("GNRC"), "id", 40, FieldType::kHash},
    {ChunkId("GORD"), "pointer", 4, FieldType::kHash},   {ChunkId("GORD"), "scissor", 8, FieldType::kHash},
    {ChunkId("GORD"), "blend", 24, FieldType::kInt32},   {ChunkId("GROP"), "pointer", 4, FieldType::kHash},
    {ChunkId("HELP"), "pointer", 4, FieldType::kHash},   {ChunkId("MSGB"), "pointer", 4, FieldType::kHash},
    {ChunkId("MSGB"), "scissor", 60, FieldType::kHash},  {ChunkId("PART"), "texture", 0, FieldType::kHash},
    {ChunkId("PART"), "pointer", 8, FieldType::kHash},   {ChunkId("PART"), "scissor", 12, FieldType::kHash},
    {ChunkId("PART"), "max", 32, FieldType::kInt32},     {ChunkId("PART"), "blend", 36, FieldType::kInt32},
    {ChunkId("TEXT"), "font", 0, FieldType::kHash},      {ChunkId("TEXT"), "string", 4, FieldType::kHash},
    {ChunkId("TEXT"), "pointer", 12, FieldType::kHash},  {ChunkId("TEXT"), "scissor", 16, FieldType::kHash},
    {ChunkId("TEXT"), "justify", 40, FieldType::kU16},   {ChunkId("TEXT"), "blend", 52, FieldType::kInt32},
    {ChunkId("TXTR"), "texture", 0, FieldType::kHash},   {ChunkId("TXTR"), "effect", 4, FieldType::kHash},
    {ChunkId("TXTR"), "pointer", 12, FieldType::kHash},  {ChunkId("TXTR"), "scissor", 16, FieldType::kHash},
    {ChunkId("TXTR"), "blend", 44, FieldType::kInt32},
};

// Message box records: the border's size (two 16-bit words) and the nine
// pieces of the frame.
constexpr uint32_t kBoxBorder = 20;
// Nine 4-byte hashes, 24 to 59, so they end where the box's `scissor` field begins at 60.
constexpr uint32_t kBoxPieces = 24;

// Text records: the wrap flag, and the squeeze flag with its limit.
constexpr uint32_t kTextWordWrap = 42;
// This flag and the wrap flag before it take one byte each; the limit after them is a float at 44
// to 47.
constexpr uint32_t kTextConstrained = 43;
constexpr uint32_t kTextConstrainValue = 44;

// A name, or a hash written as 0x followed by hex digits.
uint32_t NameHash(const std::string& word)
{
    // The hash is used as it stands, so 0x1F gives 31. A bare `0x` is too short and is hashed as a
    // name.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        return static_cast<uint32_t>(std::strtoul(word.c_str() + 2, nullptr, 16));
    return Hash(word.c_str());
}

// Reads one line from left to right. Every method goes on where the last one stopped, so the order
// of calls is the order of the words.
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
        // The last quote on the line closes the text, so quotes inside it need no backslash. With
        // a single quote both searches find the same place and the read fails.
        const size_t close = rest.rfind('"');
        if (open == std::string::npos || close == open)
            return false;
        text->clear();
        for (size_t i = open + 1; i < close; ++i) {
            // A character after a backslash stands for itself, except n, so a doubled backslash
            // gives one. A backslash right before the closing quote has nothing to escape and is
            // kept.
            if (rest[i] == '\\' && i + 1 < close) {
                ++i;
                text->push_back(rest[i] == 'n' ? '\n' : rest[i]);
            } else {
                text->push_back(rest[i]);
            }
        }
        return true;
    }
    // The next word, in quotes, without them; a label is one word.
    bool QuotedWord(std::string* text)
    {
        std::string w;
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one. Since words end at spaces, a label with a space in it fails here.
        if (!Word(&w) || w.size() < 2 || w.front() != '"' || w.back() != '"')
            return false;
        *text = w.substr(1, w.size() - 2);
        return true;
    }
    template <typename T>
    bool Number(T* v)
    {
        std::string w;
        if (!Word(&w))
            return false;
        char* end = nullptr;
        // Going through double lets one parser serve integers and floats, and a double holds any
        // 32-bit integer exactly. For an integer target the fraction is cut, so 2.9 gives 2.
        const double d = std::strtod(w.c_str(), &end);
        // The whole word must be a number: `12px` fails and leaves `*v` alone.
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
    // A kind is known when a record can be made for it, so the accepted words follow the table
    // behind `UiObjectRecord` and need no list here.
    return !UiObjectRecord(*type, 0, 0, 0.0f, 0.0f).empty();
}

// The four corner colours of a gouraud key, R G B A each.
bool ReadCorners(LineReader& in, std::array<uint32_t, 4>* corners)
{
    for (uint32_t& rgba : *corners) {
        uint32_t c[4] = {};
        if (!(in.Number(&c[0]) && in.Number(&c[1]) && in.Number(&c[2]) && in.Number(&c[3])))
            return false;
        // Red goes to the top byte: 255 128 0 255 gives 0xFF8000FF. The masks keep the low 8 bits,
        // so 256 counts as 0.
        rgba = (c[0] & 0xFF) << 24 | (c[1] & 0xFF) << 16 | (c[2] & 0xFF) << 8 | (c[3] & 0xFF);
    }
    return true;
}

bool ReadParticle(LineReader& in, UiParticleKey* p)
{
    // All fifteen numbers are needed, in the order of the struct's fields; the first one that is
    // missing or malformed ends the reading.
    return in.Number(&p->type) && in.Number(&p->perSecond) && in.Number(&p->lifetime) && in.Number(&p->decayTime) &&
           in.Number(&p->startSize) && in.Number(&p->endSize) && in.Number(&p->speed) && in.Number(&p->gravity) &&
           in.Number(&p->drag) && in.Number(&p->minVelX) && in.Number(&p->minVelY) && in.Number(&p->maxVelX) &&
           in.Number(&p->maxVelY) && in.Number(&p->startRot) && in.Number(&p->endRot);
}

// Reads the options after a key's name, for a key of `form`; false with
// `error` set.
bool ReadKey(LineReader& in, KeyForm form, UiKeySource* key, std::string* error)
{
    std::string option;
    // Tells a key that never gave a frame from one that gave frame 0.
    bool framed = false;
    bool cornersGiven = false;
    std::array<uint32_t, 4> corners{};
    UiParticleKey particle;
    // Options come in any order, and one given twice takes its later value. `corners` and
    // `particle` count as unknown in a keyset of another form.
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
        } else if (option == "corners" && form == KeyForm::kGouraud) {
            ok = cornersGiven = ReadCorners(in, &corners);
        } else if (option == "particle" && form == KeyForm::kParticle) {
            ok = ReadParticle(in, &particle);
        } else {
            *error = "unknown key option \"" + option + "\"";
            return false;
        }
        if (!ok) {
            *error = "bad value after \"" + option + "\"";
            return false;
        }
    }
    if (!framed) {
        *error = "a key needs its frame";
        return false;
    }
    // Corners not given take the key's own colour.
    if (form == KeyForm::kGouraud && !cornersGiven)
        corners.fill(uint32_t{key->r} << 24 | uint32_t{key->g} << 16 | uint32_t{key->b} << 8 | key->a);
    // The extra bytes depend on the keyset's form, not on the options seen: a particle key without
    // `particle` still gets 60 bytes of defaults. This keeps all keys of a set the same size.
    if (form == KeyForm::kGouraud)
        key->extra = GouraudKeyExtra(corners);
    else if (form == KeyForm::kParticle)
        key->extra = ParticleKeyExtra(particle);
    return true;
}

const ObjectField* FindField(uint32_t type, const std::string& option)
{
    // The same option can sit at different places: `scissor` is at 8 in GNRC and at 16 in TEXT, so
    // kind and option must both match. The result points into the constant table and stays valid.
    for (const ObjectField& f : kObjectFields) {
        if (f.type == type && option == f.option)
            return &f;
    }
    return nullptr;
}

// Reads an object's kind and options; `font` gets the font a text object
// names (0: none).
bool ReadObject(LineReader& in, UiObjectSource* object, uint32_t* font, uint32_t* keySet, std::string* error)
{
    std::string kind;
    // The kind comes first on the line, because it decides which options are accepted after it.
    if (!in.Word(&kind) || !KindOf(kind, &object->type)) {
        *error = "unknown object kind \"" + kind + "\"";
        return false;
    }
    const bool text = object->type == ChunkId("TEXT");
    const bool box = object->type == ChunkId("MSGB");
    uint32_t keys = 0;
    int32_t layer = 0;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    bool wrap = false;
    bool constrained = false;
    float constrainValue = 0.0f;
    uint32_t piecesHashes[9] = {};
    int32_t border[2] = {};
    // Values wait here until the record exists. It is made after the loop, since it needs the
    // keys, layer and anchor, which may come last.
    std::vector<std::pair<const ObjectField*, uint32_t>> fields;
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
            // Takes every word left, so `children` has to be the last option of its line.
            while (in.Word(&word))
                object->children.push_back(NameHash(word));
        } else if (box && option == "frame") {
            // The pieces row by row from the top left; "-" leaves one out.
            for (uint32_t i = 0; ok && i < 9; ++i) {
                // All nine words are required, and a piece left out keeps the hash 0.
                ok = in.Word(&word);
                if (ok && word != "-")
                    piecesHashes[i] = NameHash(word);
            }
        } else if (box && option == "border") {
            // The range keeps both numbers within the 16 bits they are stored in.
            ok = in.Number(&border[0]) && in.Number(&border[1]) && border[0] >= 0 && border[0] <= 32767 &&
                 border[1] >= 0 && border[1] <= 32767;
        } else if (text && option == "wrap") {
            wrap = true;
        } else if (text && option == "constrain") {
            ok = constrained = in.Number(&constrainValue);
        } else if (const ObjectField* field = FindField(object->type, option); field != nullptr) {
            if (field->field == FieldType::kHash) {
                ok = in.Word(&word);
                fields.emplace_back(field, NameHash(word));
                // Also handed back on its own, so that `CheckSet` can look for the font without
                // decoding the record.
                if (text && option == "font")
                    *font = NameHash(word);
            } else {
                // Read as signed so that negative values are allowed; the cast below keeps their
                // bits.
                int32_t value = 0;
                ok = in.Number(&value);
                fields.emplace_back(field, static_cast<uint32_t>(value));
            }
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
    *keySet = keys;
    // Taken only now, as the assignment above gives the record its buffer.
    uint8_t* record = object->record.data();
    for (const auto& [field, value] : fields) {
        // `justify` has two bytes at 40 and the text flags follow at 42, so a 32-bit store would
        // spill into them.
        if (field->field == FieldType::kU16)
            StoreBE16(record + field->offset, static_cast<uint16_t>(value));
        else
            StoreBE32(record + field->offset, value);
    }
    if (box) {
        // Written even when the options were not given: such a box gets a border of 0 and nine
        // zero hashes.
        StoreBE16(record + kBoxBorder, static_cast<uint16_t>(border[0]));
        StoreBE16(record + kBoxBorder + 2, static_cast<uint16_t>(border[1]));
        for (uint32_t i = 0; i < 9; ++i)
            StoreBE32(record + kBoxPieces + 4 * i, piecesHashes[i]);
    }
    if (text) {
        record[kTextWordWrap] = wrap ? 1 : 0;
        record[kTextConstrained] = constrained ? 1 : 0;
        StoreBEFloat(record + kTextConstrainValue, constrainValue);
    }
    return true;
}

constexpr uint32_t kMaxFitMode = 5; // the screen-fitting modes the game knows

bool ReadScene(LineReader& in, bool gameRules, UiSceneSource* scene, std::string* error)
{
    std::string option;
    while (in.Word(&option)) {
        bool ok = true;
        if (option == "fit") {
            // Under the game's rules 5 passes and 6 is a bad value; otherwise any number is
            // stored.
            ok = in.Number(&scene->widescreenFlag) && (!gameRules || scene->widescreenFlag <= kMaxFitMode);
        } else if (option == "size") {
            ok = in.Number(&scene->width) && in.Number(&scene->height);
        } else if (option == "objects") {
            std::string word;
            // Like a group's `children`, `objects` takes the rest of the line and must come last.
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

// A texture of one colour, with an optional label drawn on it in the sample
// font's glyphs (8 x 16 texels each, centred): a plain pixel source for the
// chip's formats.
bool ReadTexture(LineReader& in, uint32_t hash, const UiGlyphBitmaps& glyphs, UiTextureSource* texture,
                 std::string* error)
{
    std::string format;
    uint32_t width = 0;
    uint32_t height = 0;
    // The limit of 1024 keeps the sizes within the 16-bit fields set at the end and the pixel list
    // at 1024 x 1024 entries at most.
    if (!in.Word(&format) || (format != "rgba8" && format != "rgb5a3") || !in.Number(&width) || !in.Number(&height) ||
        width == 0 || height == 0 || width > 1024 || height > 1024) {
        *error = "texture takes rgba8|rgb5a3 W H (1 to 1024) [fill R G B A] [label \"TEXT\" R G B A]";
        return false;
    }
    const auto colourOf = [&in](uint32_t* rgba) {
        uint32_t c[4] = {};
        if (!in.Number(&c[0]) || !in.Number(&c[1]) || !in.Number(&c[2]) || !in.Number(&c[3]))
            return false;
        *rgba = (c[0] & 0xFF) << 24 | (c[1] & 0xFF) << 16 | (c[2] & 0xFF) << 8 | (c[3] & 0xFF);
        return true;
    };
    uint32_t colour = 0xFFFFFFFFu;
    std::string label;
    uint32_t labelColour = 0;
    std::string option;
    while (in.Word(&option)) {
        // With a bad colour neither condition holds, and the option falls through to the error
        // below.
        if (option == "fill" && colourOf(&colour))
            continue;
        if (option == "label" && in.QuotedWord(&label) && colourOf(&labelColour))
            continue;
        *error = "texture takes fill R G B A and label \"TEXT\" R G B A";
        return false;
    }
    constexpr uint32_t kGlyphWidth = 8;
    constexpr uint32_t kGlyphHeight = 16;
    // Must come before the subtractions below, which are unsigned and would wrap for a label that
    // is too wide or a texture that is too low.
    if (!label.empty() && (label.size() * kGlyphWidth > width || kGlyphHeight > height)) {
        *error = "the label does not fit the texture (8 x 16 texels a character)";
        return false;
    }
    std::vector<uint32_t> pixels(size_t{width} * height, colour);
    // Centres the label: 4 characters on a 64 x 32 texture take 32 x 16 texels and start at 16
    // across and 8 down.
    const uint32_t left = (width - static_cast<uint32_t>(label.size()) * kGlyphWidth) / 2;
    // For an unlabelled texture less than 16 high this wraps, but then the loop that uses it makes
    // no turn.
    const uint32_t top = (height - kGlyphHeight) / 2;
    for (size_t i = 0; i < label.size(); ++i)
        for (uint32_t y = 0; y < kGlyphHeight; ++y)
            for (uint32_t x = 0; x < kGlyphWidth; ++x)
                if (HexGlyphPixel(glyphs, static_cast<unsigned char>(label[i]), x, y))
                    pixels[(top + y) * width + left + static_cast<uint32_t>(i) * kGlyphWidth + x] = labelColour;
    texture->hash = hash;
    // 3 goes with the RGBA8 encoder and 4 with the RGB5A3 one, so this choice and the one for
    // `image` must stay in step.
    texture->alphaType = format == "rgba8" ? 3 : 4;
    texture->width = texture->imageWidth = static_cast<uint16_t>(width);
    texture->height = texture->imageHeight = static_cast<uint16_t>(height);
    texture->image = format == "rgba8" ? EncodeRGBA8(pixels, texture->width, texture->height)
                                       : EncodeRGB5A3(pixels, texture->width, texture->height);
    return true;
}

void WritePart(Part& part, UiFileWriter* out)
{
    // The texture payload is built for the place where it will start in the file, so nothing may
    // be added to `out` between asking for the offset and adding the chunk. A kind of entry that
    // the part lacks gets no chunk.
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

// What the whole set must hold together, checked once every line is read:
// each text object's font and each object's keyset are defined, and no group
// contains itself, at any depth (the game's walks would never end).
struct ObjectLine {
    // The source line, for the message; objects made by the turns of a loop share the number of
    // the line they came from.
    int line;
    uint32_t hash;
    uint32_t font; // text objects: the font named, 0 none
    uint32_t keys; // the key-frame set named, 0 none
    // Points into storage that `ParseUiSource` keeps until the checks are done.
    const std::vector<uint32_t>* children; // groups: their children; null for other kinds
};

bool CheckSet(const Part (&parts)[2], const std::vector<ObjectLine>& objects, const std::vector<uint32_t>& fontsBeside,
              int* line, std::string* reason)
{
    // Fonts that live outside this set count as defined. Names from both parts are pooled, so a
    // common object may use a keyset of the language part.
    std::set<uint32_t> fonts(fontsBeside.begin(), fontsBeside.end());
    std::set<uint32_t> keySets;
    for (const Part& part : parts)
        for (const UiKeySetSource& set : part.keySets)
            keySets.insert(set.hash);
    std::map<uint32_t, const std::vector<uint32_t>*> groups;
    for (const Part& part : parts)
        for (const UiFontSource& f : part.fonts)
            fonts.insert(f.hash);
    for (const ObjectLine& o : objects)
        if (o.children != nullptr)
            groups[o.hash] = o.children;
    // Depth-first from each group: reaching a group still on the path is a cycle.
    enum : uint8_t { kUnseen, kOnPath, kDone };
    // Looking up a group that has no entry yet creates one with 0, which is kUnseen.
    std::map<uint32_t, uint8_t> state;
    std::function<bool(uint32_t)> acyclic = [&](uint32_t group) {
        const auto found = groups.find(group);
        // A hash that names no group, be it another kind of object or nothing at all, has no
        // children to follow and ends the walk. A finished group is not walked again, however many
        // parents share it.
        if (found == groups.end() || state[group] == kDone)
            return true;
        // If A holds B and B holds A, the walk marks A, then B, then meets A still on the path.
        // Two groups that share a child make no cycle, since the child is done by the second
        // visit.
        if (state[group] == kOnPath)
            return false;
        state[group] = kOnPath;
        for (const uint32_t child : *found->second)
            if (!acyclic(child))
                return false;
        state[group] = kDone;
        return true;
    };
    for (const ObjectLine& o : objects) {
        *line = o.line;
        // 0 means that no font was named, so there is nothing to look up; the same goes for `keys`
        // below.
        if (o.font != 0 && fonts.count(o.font) == 0) {
            *reason = "the text object's font is not defined";
            return false;
        }
        if (o.keys != 0 && keySets.count(o.keys) == 0) {
            *reason = "the object's keyset is not defined";
            return false;
        }
        // Called for objects of every kind; one whose hash names no group passes at once.
        if (!acyclic(o.hash)) {
            *reason = "the group contains itself";
            return false;
        }
    }
    return true;
}

bool ParseUiSource(const std::string& text, UiSetSource* out, std::string* error, const UiGlyphBitmaps* glyphs,
                   const std::vector<uint32_t>& fontsBeside, UiSourceRules rules)
{
    const bool gameRules = rules == UiSourceRules::kGame;
    // A deque, because `objects` holds pointers to its elements and appending to a vector could
    // move them.
    std::deque<std::vector<uint32_t>> children; // each group's, kept in place for the checks
    std::vector<ObjectLine> objects;
    const UiGlyphBitmaps none;
    Part parts[2];
    // Lines before the first `part` line belong to the common part.
    Part* part = &parts[0];
    std::vector<UiSourceLine> lines;
    // The message from the expansion already carries its line number, so it is passed on as it is.
    if (!ExpandUiSource(text, &lines, error))
        return false;
    for (const auto& [number, line] : lines) {
        LineReader in(line);
        std::string keyword;
        // Expansion drops blank lines, but a line made only of a variable with an empty value
        // still arrives empty.
        if (!in.Word(&keyword))
            continue;
        std::string name;
        std::string reason;
        bool ok = true;
        if (keyword == "part") {
            ok = in.Word(&name) && (name == "common" || name == "language");
            // Switching back to a part goes on where it was left, so a `key` may still join the
            // keyset opened there earlier.
            part = &parts[name == "language" ? 1 : 0];
            if (!ok)
                reason = "part is common or language";
        } else if (!in.Word(&name)) {
            ok = false;
            reason = "\"" + keyword + "\" needs a name";
        } else if (keyword == "keyset") {
            UiKeySetSource set;
            set.hash = NameHash(name);
            // The form holds for the whole set and decides which options its keys take.
            KeyForm form = KeyForm::kPlain;
            std::string option;
            while (ok && in.Word(&option)) {
                if (option == "size")
                    ok = in.Number(&set.width) && in.Number(&set.height);
                else if (option == "type")
                    ok = in.Number(&set.type);
                else if (option == "gouraud" || option == "particle")
                    form = option == "gouraud" ? KeyForm::kGouraud : KeyForm::kParticle;
                else
                    ok = false;
            }
            if (!ok)
                reason = "keyset takes size W H, type N and gouraud or particle";
            part->keySets.push_back(set);
            part->keyForms.push_back(form);
        } else if (keyword == "key") {
            UiKeySource key;
            key.hash = NameHash(name);
            // Looks in the current part only: after the first `part language`, a key needs a
            // keyset of that part.
            if (part->keySets.empty()) {
                ok = false;
                reason = "a key comes after its keyset";
            } else if ((ok = ReadKey(in, part->keyForms.back(), &key, &reason))) {
                std::vector<UiKeySource>& keys = part->keySets.back().keys;
                // Playback finds a frame's keys by walking them in order.
                if (gameRules && !keys.empty() && key.frame < keys.back().frame) {
                    // Equal frames are allowed: 0, 10, 10 passes, while 5 after 10 is refused.
                    ok = false;
                    reason = "keys go in frame order: frame " + std::to_string(key.frame) + " after frame " +
                             std::to_string(keys.back().frame);
                } else {
                    keys.push_back(key);
                }
            }
        } else if (keyword == "object") {
            UiObjectSource object;
            object.hash = NameHash(name);
            uint32_t font = 0;
            uint32_t keys = 0;
            if ((ok = ReadObject(in, &object, &font, &keys, &reason))) {
                part->objects.push_back(object);
                const bool group = object.type == ChunkId("GROP");
                // The children are copied into the deque and the pointer is taken from there,
                // since the objects in `part->objects` can move when that vector grows.
                objects.push_back(
                    {number, object.hash, font, keys, group ? &children.emplace_back(object.children) : nullptr});
            }
        } else if (keyword == "texture") {
            UiTextureSource texture;
            if ((ok = ReadTexture(in, NameHash(name), glyphs != nullptr ? *glyphs : none, &texture, &reason)))
                part->textures.push_back(texture);
        } else if (keyword == "font") {
            // font NAME sheet TEXTURE: the sample font and its glyph sheet.
            std::string sheet;
            std::string texture;
            ok = in.Word(&sheet) && sheet == "sheet" && in.Word(&texture);
            if (ok) {
                // One `font` line makes two entries, the font and the texture with its glyphs, and
                // both go to the current part.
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
            if ((ok = ReadScene(in, gameRules, &scene, &reason)))
                part->scenes.push_back(scene);
        } else {
            ok = false;
            reason = "unknown keyword \"" + keyword + "\"";
        }
        // Reasons from the line parsers get their line number here. Returning before anything is
        // written is what leaves `out` unchanged.
        if (!ok) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    int objectLine = 0;
    std::string reason;
    // Runs after the last line, so an object may stand before the keyset or font it names.
    if (gameRules && !CheckSet(parts, objects, fontsBeside, &objectLine, &reason)) {
        *error = "line " + std::to_string(objectLine) + ": " + reason;
        return false;
    }
    // Appends, so chunks already in the two writers stay in front of the new ones.
    WritePart(parts[0], &out->common);
    WritePart(parts[1], &out->language);
    return true;
}
