/*
 * Parses a text texture-atlas description into pages and regions, and can load each page's image
 * through an optional loader. parse walks the text line by line and turns each line into a Line,
 * which is a key plus comma-separated values. A name line at the start or after a blank line opens
 * a page, any other name line opens a region on the current page, and "key: value" lines fill in
 * whichever one is open. Any parse problem is thrown as ParseError, and spAtlas_create turns it
 * into a null result with a message. Textures are loaded and u/v bounds computed only after a
 * successful parse, and the destructor hands loaded pages back to the same loader.
 */
#include "spine/Atlas.h"

#include "CCFileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Pairs an accepted spelling with its enum value; lookups compare exactly, so case matters.
struct Named {
    const char* name;
    int value;
};

const Named kFormats[] = {
    {"Alpha", int(spAtlasFormat::Alpha)},
    {"Intensity", int(spAtlasFormat::Intensity)},
    {"LuminanceAlpha", int(spAtlasFormat::LuminanceAlpha)},
    {"RGB565", int(spAtlasFormat::RGB565)},
    {"RGBA4444", int(spAtlasFormat::RGBA4444)},
    {"RGB888", int(spAtlasFormat::RGB888)},
    {"RGBA8888", int(spAtlasFormat::RGBA8888)},
};

const Named kFilters[] = {
    {"Nearest", int(spAtlasFilter::Nearest)},
    {"Linear", int(spAtlasFilter::Linear)},
    {"MipMap", int(spAtlasFilter::MipMap)},
    {"MipMapNearestNearest", int(spAtlasFilter::MipMapNearestNearest)},
    {"MipMapLinearNearest", int(spAtlasFilter::MipMapLinearNearest)},
    {"MipMapNearestLinear", int(spAtlasFilter::MipMapNearestLinear)},
    {"MipMapLinearLinear", int(spAtlasFilter::MipMapLinearLinear)},
};

// Thrown from any parse step and caught in spAtlas_create, so the whole parse stops at the first
// error.
class ParseError {
public:
    explicit ParseError(std::string message) : message(std::move(message)) {}
    std::string message;
};

// Newline is left out because callers already cut the text at '\n'; '\r' covers CRLF line endings.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Strips leading and trailing blanks from [begin, end); an all-blank range yields an empty string.
std::string trim(const char* begin, const char* end) {
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return std::string(begin, end);
}

// Reads one line's text: "key: v1, v2, ..." split into key and trimmed values.
class Line {
public:
    // Without a colon, the whole text becomes the key and no values are stored. With one, the key
    // is split at the first colon and each comma after it ends a value: "size: 4, 8" gives key
    // "size" with "4" and "8", "key:" gives one empty value, and "a," gives "a" and "".
    Line(std::string text, int number) : _number(number) {
        const size_t colon = text.find(':');
        if (colon == std::string::npos) {
            _key = std::move(text);
            return;
        }
        _hasValues = true;
        _key = trim(text.data(), text.data() + colon);
        const char* p = text.data() + colon + 1;
        const char* end = text.data() + text.size();
        while (true) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
            const char* stop = comma != nullptr ? comma : end;
            _values.push_back(trim(p, stop));
            if (comma == nullptr)
                break;
            p = comma + 1;
        }
    }

    bool hasValues() const { return _hasValues; }
    const std::string& key() const { return _key; }

    [[noreturn]] void fail(const char* what) const {
        throw ParseError("line " + std::to_string(_number) + ": " + what + " '" + _key + "'");
    }

    // count is the exact number of values the entry must have; any other count fails even when i
    // is in range, so "size: 4" is rejected where a pair is read.
    const std::string& value(size_t count, size_t i) const {
        if (_values.size() != count)
            fail("wrong number of values for");
        return _values[i];
    }

    // strtol must consume the whole value, so empty text, trailing characters such as "12px",
    // ERANGE overflow, or a result outside int all fail; a leading sign is accepted.
    int integer(size_t count, size_t i) const {
        const std::string& text = value(count, i);
        errno = 0;
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || number < INT_MIN || number > INT_MAX)
            fail("bad number for");
        return int(number);
    }

    // Returns the value paired with the matching table name; a spelling missing from the table
    // fails.
    template <size_t N> int named(size_t count, size_t i, const Named (&names)[N]) const {
        const std::string& text = value(count, i);
        for (const Named& entry : names) {
            if (text == entry.name)
                return entry.value;
        }
        fail("unknown value for");
    }

private:
    // _hasValues tells "name" apart from "name:"; only the first kind is a page or region header.
    std::string _key;
    std::vector<std::string> _values;
    bool _hasValues = false;
    // One-based line number, used only in error messages.
    int _number;
};

// Unknown keys are ignored, while known keys are checked for value count and form, and any failure
// aborts the parse.
void readPageLine(spAtlasPage& page, const Line& line) {
    const std::string& key = line.key();
    if (key == "size") {
        page.width = line.integer(2, 0);
        page.height = line.integer(2, 1);
        if (page.width < 0 || page.height < 0)
            line.fail("negative size for");
    } else if (key == "format") {
        page.format = spAtlasFormat(line.named(1, 0, kFormats));
    } else if (key == "filter") {
        page.minFilter = spAtlasFilter(line.named(2, 0, kFilters));
        page.magFilter = spAtlasFilter(line.named(2, 1, kFilters));
    } else if (key == "repeat") {
        const std::string& value = line.value(1, 0);
        if (value != "none" && value != "x" && value != "y" && value != "xy")
            line.fail("unknown value for");
        // 'x' makes the horizontal wrap Repeat and 'y' the vertical one, so "xy" repeats both and
        // "none" leaves both clamped.
        const bool u = value.find('x') != std::string::npos;
        const bool v = value.find('y') != std::string::npos;
        page.uWrap = u ? spAtlasWrap::Repeat : spAtlasWrap::ClampToEdge;
        page.vWrap = v ? spAtlasWrap::Repeat : spAtlasWrap::ClampToEdge;
    }
    // Other page entries (newer exporters add some) carry nothing the runtime uses.
}

// hasOrig records whether an orig line was seen, so that finishRegion can default the original
// size.
void readRegionLine(spAtlasRegion& region, const Line& line, bool& hasOrig) {
    const std::string& key = line.key();
    if (key == "rotate") {
        const std::string& value = line.value(1, 0);
        if (value != "true" && value != "false")
            line.fail("unknown value for");
        region.rotate = value == "true";
    } else if (key == "xy") {
        region.x = line.integer(2, 0);
        region.y = line.integer(2, 1);
    } else if (key == "size") {
        region.width = line.integer(2, 0);
        region.height = line.integer(2, 1);
        if (region.width < 0 || region.height < 0)
            line.fail("negative size for");
    } else if (key == "orig") {
        region.originalWidth = line.integer(2, 0);
        region.originalHeight = line.integer(2, 1);
        if (region.originalWidth < 0 || region.originalHeight < 0)
            line.fail("negative size for");
        hasOrig = true;
    } else if (key == "offset") {
        region.offsetX = line.integer(2, 0);
        region.offsetY = line.integer(2, 1);
    } else if (key == "index") {
        region.index = line.integer(1, 0);
    }
    // "split" and "pad" (nine-patch data) and unknown entries are not used.
}

// Runs when the next header or the end of text closes a region; without orig, the packed size is
// taken as the original, meaning nothing was stripped.
void finishRegion(spAtlasRegion& region, bool hasOrig) {
    if (!hasOrig) {
        region.originalWidth = region.width;
        region.originalHeight = region.height;
    }
}

// A page with no positive size leaves the region's u/v unchanged instead of dividing by zero.
// Example: on a page 512 wide, x 100 and width 50 give u = 100/512 and u2 = 150/512; if rotated,
// the height is used for u2 instead.
void setTextureCoordinates(spAtlasRegion& region) {
    const spAtlasPage& page = *region.page;
    if (page.width <= 0 || page.height <= 0)
        return;
    // A rotated region occupies its height across and its width down the page.
    const int across = region.rotate ? region.height : region.width;
    const int down = region.rotate ? region.width : region.height;
    region.u = float(region.x) / float(page.width);
    region.v = float(region.y) / float(page.height);
    // Adding in double keeps x plus the extent from overflowing int before the division.
    region.u2 = float(double(region.x) + across) / float(page.width);
    region.v2 = float(double(region.y) + down) / float(page.height);
}

// expectPage is true at the start and after each blank line, so the next header names a page and
// later headers name regions. region is reset when a page opens, so key lines right after a page
// header describe the page. dir is prefixed to page names to build image paths.
void parse(spAtlas& atlas, const char* text, size_t length, const std::string& dir) {
    const char* p = text;
    const char* end = text + length;
    spAtlasPage* page = nullptr;
    spAtlasRegion* region = nullptr;
    bool hasOrig = false;
    bool expectPage = true;
    int number = 0;
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = newline != nullptr ? newline : end;
        // Numbering starts at 1 and counts blank lines too, so error messages match the file's own
        // line numbers.
        const Line line(trim(p, lineEnd), ++number);
        p = newline != nullptr ? newline + 1 : end;

        // Only a line with no key and no colon counts as blank; a lone ":" has a value and goes
        // down the entry path with an empty key.
        if (line.key().empty() && !line.hasValues()) {
            expectPage = true;
            continue;
        }
        if (line.hasValues()) {
            if (page == nullptr)
                line.fail("a region before any page at");
            if (region != nullptr)
                readRegionLine(*region, line, hasOrig);
            else
                readPageLine(*page, line);
            continue;
        }
        // The previous region is finished before a new header replaces it, so its orig default is
        // applied.
        if (region != nullptr)
            finishRegion(*region, hasOrig);
        if (expectPage) {
            // Pages are held by unique_ptr, so the page pointer stored in each region stays valid
            // as more pages are appended.
            atlas.pages.push_back(std::make_unique<spAtlasPage>());
            page = atlas.pages.back().get();
            page->name = line.key();
            page->imagePath = dir + line.key();
            region = nullptr;
            expectPage = false;
        } else {
            atlas.regions.emplace_back();
            region = &atlas.regions.back();
            region->name = line.key();
            region->page = page;
            hasOrig = false;
        }
    }
    // The last region has no following header, so it is finished here.
    if (region != nullptr)
        finishRegion(*region, hasOrig);
}

} // namespace

// Only pages whose rendererObject is set are unloaded, which is why spAtlas_create nulls it after
// a failed load; without a loader nothing is released here.
spAtlas::~spAtlas() {
    if (loader == nullptr)
        return;
    for (const std::unique_ptr<spAtlasPage>& page : pages) {
        if (page->rendererObject != nullptr)
            loader->unload(*page);
    }
}

// Linear search; if names repeat, the first region in file order wins.
const spAtlasRegion* spAtlas::findRegion(const std::string& name) const {
    for (const spAtlasRegion& region : regions) {
        if (region.name == name)
            return &region;
    }
    return nullptr;
}

// On a parse error the partly built atlas is dropped before loader is attached, so its destructor
// unloads nothing, and error receives the message. Texture coordinates are computed after loading,
// from the page sizes read from the text.
std::unique_ptr<spAtlas> spAtlas_create(const char* text, size_t length, const std::string& dir,
                                        spAtlasTextureLoader* loader, std::string* error) {
    auto atlas = std::make_unique<spAtlas>();
    try {
        parse(*atlas, text, length, dir);
    } catch (const ParseError& failure) {
        if (error != nullptr)
            *error = failure.message;
        return nullptr;
    }
    atlas->loader = loader;
    if (loader != nullptr) {
        for (const std::unique_ptr<spAtlasPage>& page : atlas->pages) {
            // A failed load keeps the page in the atlas with a null rendererObject rather than
            // failing the whole atlas.
            if (!loader->load(*page, page->imagePath))
                page->rendererObject = nullptr;
        }
    }
    for (spAtlasRegion& region : atlas->regions)
        setTextureCoordinates(region);
    return atlas;
}

// The directory keeps its trailing slash so page names can be appended directly: "anim/hero.atlas"
// gives "anim/", and a bare file name gives an empty prefix.
std::unique_ptr<spAtlas> spAtlas_createFromFile(const std::string& path,
                                                spAtlasTextureLoader* loader, std::string* error) {
    const cocos2d::Data data = cocos2d::FileUtils::getInstance()->getDataFromFile(path, 1);
    if (data.isNull()) {
        if (error != nullptr)
            *error = "the file cannot be read";
        return nullptr;
    }
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return spAtlas_create(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()),
                          dir, loader, error);
}
