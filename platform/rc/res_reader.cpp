// Reads a compiled resource file: the resource headers, then the menu, accelerator and dialog
// templates and the pictures, as their documented binary layouts give them.
#include "platform/rc/res_reader_internal.h"

#include <map>
#include <optional>

namespace rc {

namespace {

constexpr uint16_t RT_CURSOR = 1, RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_DIALOG = 5, RT_ACCELERATOR = 9,
                   RT_GROUP_CURSOR = 12, RT_GROUP_ICON = 14;

// Menu item options of a menu template.
constexpr uint16_t MF_POPUP = 0x0010, MF_END = 0x0080;
// Menus nest no deeper than this; a deeper template is taken for a malformed one.
constexpr int MAX_MENU_DEPTH = 16;

constexpr uint32_t DS_SETFONT = 0x40;

// A bounded little-endian reader over one resource's data. Every read past the end fails
// the reader for good, so a template is checked once, at its end.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Offset() const { return pos_; }
    size_t Left() const { return ok_ ? size_ - pos_ : 0; }

    uint16_t U16()
    {
        if (!Need(2)) {
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint8_t U8()
    {
        if (!Need(1)) {
            return 0;
        }
        return data_[pos_++];
    }
    void Skip(size_t n)
    {
        if (Need(n)) {
            pos_ += n;
        }
    }
    // Moves on to the next multiple of four bytes from the start of the data.
    void AlignTo4()
    {
        size_t pad = (4 - pos_ % 4) % 4;
        pos_ = pos_ + pad <= size_ ? pos_ + pad : size_;
    }

    // A zero-terminated UTF-16 string, as UTF-8.
    std::string Text()
    {
        std::u16string units;
        for (;;) {
            uint16_t u = U16();
            if (!ok_ || u == 0) {
                break;
            }
            units.push_back(static_cast<char16_t>(u));
        }
        return Utf8(units);
    }

    // A field that holds either 0xFFFF and a number, or a zero-terminated UTF-16 string.
    struct NameOrId {
        std::optional<uint16_t> id;
        std::string name;
    };
    NameOrId NameOrNumber()
    {
        NameOrId n;
        if (Need(2) && data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) {
            pos_ += 2;
            n.id = U16();
        } else {
            n.name = Text();
        }
        return n;
    }

    static std::string Utf8(const std::u16string& units)
    {
        std::string out;
        for (size_t k = 0; k < units.size(); k++) {
            uint32_t c = units[k];
            if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                units[k + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
                k++;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;  // half a surrogate pair stands for no character
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

private:
    bool Need(size_t n)
    {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// One resource of the file: its type and number, and where its data lies in the file.
struct Entry {
    uint16_t type;
    uint16_t id;
    const unsigned char* data;
    size_t size;
};

const char* Keep(ResourceSet* set, std::string text)
{
    set->strings.push_back(std::move(text));
    return set->strings.back().c_str();
}

// A menu template: a header, then the items of the bar in order, each popup followed by its
// own items; the last item of every level carries MF_END.
bool ReadMenuLevel(Reader& r, int depth, ResourceSet* set, std::vector<MenuItem>* items)
{
    if (depth >= MAX_MENU_DEPTH) {
        return false;
    }
    for (;;) {
        uint16_t option = r.U16();
        MenuItem item{};
        item.depth = static_cast<uint8_t>(depth);
        item.popup = (option & MF_POPUP) != 0;
        if (!item.popup) {
            item.id = r.U16();
        }
        std::string text = r.Text();
        if (!r.Ok()) {
            return false;
        }
        item.flags = option & ~static_cast<uint32_t>(MF_POPUP | MF_END);
        // A separator is an item with no id, no text and no options.
        item.separator = !item.popup && item.id == 0 && text.empty() && item.flags == 0;
        item.text = Keep(set, std::move(text));
        items->push_back(item);
        if (item.popup && !ReadMenuLevel(r, depth + 1, set, items)) {
            return false;
        }
        if (option & MF_END) {
            return true;
        }
    }
}

bool ReadMenu(const Entry& e, ResourceSet* set)
{
    Reader r(e.data, e.size);
    uint16_t version = r.U16();
    uint16_t headerSize = r.U16();
    if (!r.Ok() || version != 0) {
        return false;  // extended menu templates are not read
    }
    r.Skip(headerSize);
    std::vector<MenuItem> items;
    if (r.Left() > 0 && !ReadMenuLevel(r, 0, set, &items)) {
        return false;
    }
    set->menuItems.push_back(std::move(items));
    const std::vector<MenuItem>& kept = set->menuItems.back();
    set->menus.push_back(Menu{e.id, kept.data(), kept.size()});
    return true;
}

// An accelerator table: entries of four words (flags, key, command, padding); the flag 0x80
// marks the last.
bool ReadAccelerators(const Entry& e, ResourceSet* set)
{
    Reader r(e.data, e.size);
    std::vector<Accelerator> entries;
    while (r.Left() >= 8) {
        uint16_t flags = r.U16();
        uint16_t key = r.U16();
        uint16_t cmd = r.U16();
        r.U16();
        entries.push_back(Accelerator{static_cast<uint8_t>(flags & 0x7F), key, cmd});
        if (flags & 0x80) {
            break;
        }
    }
    set->acceleratorEntries.push_back(std::move(entries));
    const std::vector<Accelerator>& kept = set->acceleratorEntries.back();
    set->accelerators.push_back(AcceleratorTable{e.id, kept.data(), kept.size()});
    return true;
}

// The predefined control classes of a dialog template, by their numbers.
const char* PredefinedClass(uint16_t atom)
{
    switch (atom) {
    case 0x0080:
        return "BUTTON";
    case 0x0081:
        return "EDIT";
    case 0x0082:
        return "STATIC";
    case 0x0083:
        return "LISTBOX";
    case 0x0084:
        return "SCROLLBAR";
    case 0x0085:
        return "COMBOBOX";
    }
    return "";
}

std::string UpperAscii(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// A dialog template, plain (DLGTEMPLATE) or extended (DLGTEMPLATEEX, which starts with
// version 1 and the signature 0xFFFF), and its controls.
bool ReadDialog(const Entry& e, ResourceSet* set)
{
    Reader r(e.data, e.size);
    Dialog d{};
    d.id = e.id;
    bool extended = e.size >= 4 && e.data[0] == 1 && e.data[1] == 0 && e.data[2] == 0xFF && e.data[3] == 0xFF;
    uint16_t count = 0;
    if (extended) {
        r.Skip(4);
        r.U32();  // help id
        d.exStyle = r.U32();
        d.style = r.U32();
    } else {
        d.style = r.U32();
        d.exStyle = r.U32();
    }
    count = r.U16();
    d.x = r.S16();
    d.y = r.S16();
    d.cx = r.S16();
    d.cy = r.S16();
    r.NameOrNumber();  // menu: a dialog of this layer has none
    r.NameOrNumber();  // window class: the layer's own dialog class
    d.caption = Keep(set, r.Text());
    d.fontName = "";
    if (d.style & DS_SETFONT) {
        d.pointSize = r.U16();
        if (extended) {
            r.U16();  // weight
            r.U8();   // italic
            r.U8();   // character set
        }
        d.fontName = Keep(set, r.Text());
    }
    std::vector<DialogItem> items;
    for (uint16_t k = 0; k < count && r.Ok(); k++) {
        r.AlignTo4();
        DialogItem item{};
        if (extended) {
            r.U32();  // help id
            item.exStyle = r.U32();
            item.style = r.U32();
        } else {
            item.style = r.U32();
            item.exStyle = r.U32();
        }
        item.x = r.S16();
        item.y = r.S16();
        item.cx = r.S16();
        item.cy = r.S16();
        // A plain template keeps the id in a word, where -1 (a control nothing looks up) is
        // 0xFFFF.
        item.id = extended ? static_cast<int32_t>(r.U32()) : r.S16();
        Reader::NameOrId cls = r.NameOrNumber();
        item.className = cls.id ? PredefinedClass(*cls.id) : Keep(set, UpperAscii(cls.name));
        Reader::NameOrId title = r.NameOrNumber();
        item.text = Keep(set, title.id ? std::string() : title.name);
        uint16_t extra = r.U16();
        r.Skip(extra);
        items.push_back(item);
    }
    if (!r.Ok() || items.size() != count) {
        return false;
    }
    set->dialogItems.push_back(std::move(items));
    const std::vector<DialogItem>& kept = set->dialogItems.back();
    d.items = kept.data();
    d.count = kept.size();
    set->dialogs.push_back(d);
    return true;
}

void Put16(std::vector<unsigned char>* out, uint32_t v)
{
    out->push_back(static_cast<unsigned char>(v));
    out->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>* out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void KeepBlob(ResourceSet* set, BlobType type, uint16_t id, std::vector<unsigned char> bytes)
{
    set->blobBytes.push_back(std::move(bytes));
    const std::vector<unsigned char>& kept = set->blobBytes.back();
    set->blobs.push_back(Blob{type, id, kept.data(), kept.size()});
}

// A bitmap resource is a BMP file without its 14-byte file header; the header is put back,
// with the offset of the pixels worked out from the info header and the colour table.
bool ReadBitmap(const Entry& e, ResourceSet* set)
{
    Reader r(e.data, e.size);
    uint32_t headerSize = r.U32();
    uint32_t bits = 0, compression = 0, used = 0;
    size_t entrySize = 4;
    if (headerSize == 12) {
        r.Skip(6);
        bits = r.U16();
        entrySize = 3;
    } else if (headerSize >= 40) {
        r.Skip(10);
        bits = r.U16();
        compression = r.U32();
        r.Skip(12);
        used = r.U32();
    } else {
        return false;
    }
    if (!r.Ok() || headerSize > e.size) {
        return false;
    }
    size_t colours = used != 0 ? used : (bits >= 1 && bits <= 8 ? (1u << bits) : 0);
    // BI_BITFIELDS with the plain info header keeps its three masks after the header.
    size_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    size_t offBits = 14 + headerSize + masks + colours * entrySize;
    if (offBits - 14 > e.size) {
        return false;
    }
    std::vector<unsigned char> file;
    file.reserve(14 + e.size);
    file.push_back('B');
    file.push_back('M');
    Put32(&file, static_cast<uint32_t>(14 + e.size));
    Put32(&file, 0);
    Put32(&file, static_cast<uint32_t>(offBits));
    file.insert(file.end(), e.data, e.data + e.size);
    KeepBlob(set, BlobType::Bitmap, e.id, std::move(file));
    return true;
}

// An icon or cursor group: a directory whose entries name their images, each a resource of
// its own, by number. The ICO or CUR file is the directory with file offsets in place of the
// numbers, followed by the images; a cursor image starts with its hotspot, which the file
// keeps in the directory instead.
bool ReadGroup(const Entry& e, bool cursor, const std::map<uint16_t, Entry>& images, ResourceSet* set)
{
    Reader r(e.data, e.size);
    uint16_t reserved = r.U16();
    uint16_t type = r.U16();
    uint16_t count = r.U16();
    if (!r.Ok() || reserved != 0 || type != (cursor ? 2 : 1) || count == 0) {
        return false;
    }
    struct Part {
        uint8_t width, height, colours;
        uint16_t planesOrHotX, bitsOrHotY;
        const unsigned char* data;
        size_t size;
    };
    std::vector<Part> parts;
    for (uint16_t k = 0; k < count; k++) {
        Part p{};
        if (cursor) {
            r.Skip(8);  // width, height, planes and bits, which the image's own header gives
        } else {
            p.width = r.U8();
            p.height = r.U8();
            p.colours = r.U8();
            r.U8();
            p.planesOrHotX = r.U16();
            p.bitsOrHotY = r.U16();
        }
        r.U32();  // size, which the image's resource gives
        uint16_t id = r.U16();
        if (!r.Ok()) {
            return false;
        }
        auto found = images.find(id);
        if (found == images.end()) {
            continue;  // an image the file does not hold is left out of the group
        }
        p.data = found->second.data;
        p.size = found->second.size;
        if (cursor) {
            Reader image(p.data, p.size);
            p.planesOrHotX = image.U16();
            p.bitsOrHotY = image.U16();
            uint32_t headerSize = image.U32();
            int32_t width = static_cast<int32_t>(image.U32());
            int32_t doubled = static_cast<int32_t>(image.U32());
            image.U16();
            uint16_t bits = image.U16();
            if (!image.Ok() || headerSize < 40) {
                continue;
            }
            p.width = static_cast<uint8_t>(width >= 256 ? 0 : width);
            p.height = static_cast<uint8_t>(doubled / 2 >= 256 ? 0 : doubled / 2);
            p.colours = static_cast<uint8_t>(bits >= 1 && bits < 8 ? 1u << bits : 0);
            p.data += 4;
            p.size -= 4;
        }
        parts.push_back(p);
    }
    if (parts.empty()) {
        return false;
    }
    std::vector<unsigned char> file;
    Put16(&file, 0);
    Put16(&file, cursor ? 2 : 1);
    Put16(&file, static_cast<uint32_t>(parts.size()));
    size_t offset = 6 + 16 * parts.size();
    for (const Part& p : parts) {
        file.push_back(p.width);
        file.push_back(p.height);
        file.push_back(p.colours);
        file.push_back(0);
        Put16(&file, p.planesOrHotX);
        Put16(&file, p.bitsOrHotY);
        Put32(&file, static_cast<uint32_t>(p.size));
        Put32(&file, static_cast<uint32_t>(offset));
        offset += p.size;
    }
    for (const Part& p : parts) {
        file.insert(file.end(), p.data, p.data + p.size);
    }
    KeepBlob(set, cursor ? BlobType::Cursor : BlobType::Icon, e.id, std::move(file));
    return true;
}

// The resource headers of the file, in order. Each is: data size, header size, type and
// name (each 0xFFFF and a number, or a string), padding to four bytes, then data version,
// memory flags, language, version and characteristics; the data follows, padded to four.
bool ReadEntries(const unsigned char* data, size_t size, std::vector<Entry>* entries)
{
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 8) {
            return false;
        }
        Reader head(data + pos, size - pos);
        uint32_t dataSize = head.U32();
        uint32_t headerSize = head.U32();
        if (headerSize < 16 || headerSize > size - pos || dataSize > size - pos - headerSize) {
            return false;
        }
        Reader header(data + pos, headerSize);
        header.Skip(8);
        Reader::NameOrId type = header.NameOrNumber();
        Reader::NameOrId name = header.NameOrNumber();
        if (!header.Ok()) {
            return false;
        }
        if (type.id && name.id) {
            entries->push_back(Entry{*type.id, *name.id, data + pos + headerSize, dataSize});
        }
        size_t next = pos + headerSize + dataSize;
        next += (4 - next % 4) % 4;
        pos = next < size ? next : size;
    }
    return true;
}

}  // namespace

bool ReadResourceFile(const unsigned char* data, size_t size, ResourceSet* out)
{
    std::vector<Entry> entries;
    // A 32-bit resource file opens with an empty resource: no data, type 0 and name 0.
    if (data == nullptr || size < 32 || !ReadEntries(data, size, &entries) || entries.empty() ||
        entries[0].type != 0 || entries[0].size != 0) {
        return false;
    }
    // The first resource of a type and number wins, whatever its language.
    std::map<uint16_t, Entry> icons, cursors;
    for (const Entry& e : entries) {
        if (e.type == RT_ICON) {
            icons.emplace(e.id, e);
        } else if (e.type == RT_CURSOR) {
            cursors.emplace(e.id, e);
        }
    }
    auto seen = [&](BlobType type, uint16_t id) {
        for (const Blob& b : out->blobs) {
            if (b.type == type && b.id == id) {
                return true;
            }
        }
        return false;
    };
    for (const Entry& e : entries) {
        switch (e.type) {
        case RT_MENU:
            if (FindById(out->menus.data(), out->menus.size(), e.id) == nullptr) {
                ReadMenu(e, out);
            }
            break;
        case RT_ACCELERATOR:
            if (FindById(out->accelerators.data(), out->accelerators.size(), e.id) == nullptr) {
                ReadAccelerators(e, out);
            }
            break;
        case RT_DIALOG:
            if (FindById(out->dialogs.data(), out->dialogs.size(), e.id) == nullptr) {
                ReadDialog(e, out);
            }
            break;
        case RT_BITMAP:
            if (!seen(BlobType::Bitmap, e.id)) {
                ReadBitmap(e, out);
            }
            break;
        case RT_GROUP_ICON:
            if (!seen(BlobType::Icon, e.id)) {
                ReadGroup(e, false, icons, out);
            }
            break;
        case RT_GROUP_CURSOR:
            if (!seen(BlobType::Cursor, e.id)) {
                ReadGroup(e, true, cursors, out);
            }
            break;
        default:
            break;
        }
    }
    Tables& t = out->tables;
    t.menus = out->menus.data();
    t.menuCount = out->menus.size();
    t.accelerators = out->accelerators.data();
    t.acceleratorCount = out->accelerators.size();
    t.dialogs = out->dialogs.data();
    t.dialogCount = out->dialogs.size();
    t.blobs = out->blobs.data();
    t.blobCount = out->blobs.size();
    return true;
}

}  // namespace rc
