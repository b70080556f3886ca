#include "sprites/MemoSprite.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "foundation/stringUtil.h"
#include "graphics/Q_DrawTextCache.h"
#include "platform/Cursors.h"
#include "platform/GlyphRasterizer.h"
#include "platform/TextCase.h"
#include "sprites/IconChatFactory.h"
#include "sprites/RectUtil.h"

namespace morvek {
namespace {

constexpr std::string_view kOpener = "{\\\\";
constexpr std::string_view kCloser = "{//}";
constexpr char16_t kReplacementChar = 0xFFFD;

bool IsLead(char c) { return platform::IsGbkLeadByte(static_cast<unsigned char>(c)); }

// The byte length of the character starting at text[i]: two for a lead byte with a byte after it.
size_t CharLength(std::string_view text, size_t i) { return IsLead(text[i]) && i + 1 < text.size() ? 2 : 1; }

// The chat icons of the process's icon set, found at the first name asked; none when the set is not
// there. Any failure (an unknown name, a picture that does not load, a description that does not
// read) counts as no icon.
VChatIcons::TLookUp IconsOfChatSet() {
    return [factory = std::optional<VIconChatFactory*>()](const std::string& name) mutable -> AbstractSurface* {
        try {
            if (!factory) {
                factory = nullptr;  // a set that does not load is none for the document's life
                factory = GetIconChatFactory();
            }
            return *factory == nullptr ? nullptr : (*factory)->GetIcon(name);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
}

// The height of "A" in the font, through the glyph cache.
int32_t TextHeightOf(const TQFont& font) {
    TQTextBuf buffer;
    buffer.Font.Assign(font);
    buffer.Text = "A";
    int32_t width = 0, height = 0;
    buffer.TextExtent(width, height);
    return height;
}

// One wide character of a GBK text and the bytes it came from.
struct TCell {
    size_t Begin = 0;
    size_t Length = 0;
    char16_t Char = 0;
};

// The wide characters of the text as AnsiToWide gives them, each with its bytes: a bad or cut
// byte decodes alone to U+FFFD, so a lead byte counts two bytes only when it decoded to a
// character. Wrapping cuts the text at these bytes, so no byte is lost or altered.
std::vector<TCell> CellsOf(std::string_view text) {
    const std::u16string wide = AnsiToWide(text);
    std::vector<TCell> cells;
    cells.reserve(wide.size());
    size_t pos = 0;
    for (const char16_t c : wide) {
        if (pos >= text.size()) break;
        const size_t length = IsLead(text[pos]) && c != kReplacementChar && pos + 1 < text.size() ? 2 : 1;
        cells.push_back({pos, length, c});
        pos += length;
    }
    for (; pos < text.size(); ++pos) cells.push_back({pos, 1, kReplacementChar});
    return cells;
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsLead(c)) {
            if (i + 1 == text.size()) break;  // a cut lead byte would swallow what follows
            escaped.append(text.substr(i, 2));
            ++i;
        } else if (c == '{') {
            escaped += "\xA3\xFB";  // full-width left brace
        } else if (c == '}') {
            escaped += "\xA3\xFD";  // full-width right brace
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

// ---- VTextAttribute ----------------------------------------------------------------------------

VTextAttribute::VTextAttribute() { font_.OnChange = TQFont::ChangeEvent::Of<&VTextAttribute::FontChanged>(this); }

void VTextAttribute::Assign(const VTextAttribute& source) {
    font_.Assign(source.font_);
    SetKind(source.kind_);
    if (Share(anchor_, source.anchor_)) Changed();
    if (Share(playerName_, source.playerName_)) Changed();
    if (Share(iconName_, source.iconName_)) Changed();
}

const std::string& VTextAttribute::Text(const TName& name) {
    static const std::string none;
    return name ? *name : none;
}

bool VTextAttribute::Store(TName& name, const std::string& value) {
    if (Text(name) == value) return false;
    name = value.empty() ? nullptr : std::make_shared<const std::string>(value);
    return true;
}

bool VTextAttribute::Share(TName& name, const TName& source) {
    if (name == source) return false;
    const bool changed = Text(name) != Text(source);
    name = source;
    return changed;
}

void VTextAttribute::SetIconName(const std::string& value) {
    if (Store(iconName_, value)) Changed();
}

void VTextAttribute::SetAnchor(const std::string& value) {
    if (Store(anchor_, value)) Changed();
}

void VTextAttribute::SetPlayerName(const std::string& value) {
    if (Store(playerName_, value)) Changed();
}

void VTextAttribute::SetKind(uint8_t value) {
    if (kind_ == value) return;
    kind_ = value;
    Changed();
}

void VTextAttribute::FontChanged(TQFont*) { Changed(); }

void VTextAttribute::Changed() {
    if (OnChange) OnChange(this);
}

// ---- VParseText ----------------------------------------------------------------------------------

TTagMatch VParseText::NextTag(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); i += CharLength(text, i)) {
        if (text[i] != '{') continue;
        if (text.substr(i, kOpener.size()) == kOpener) return {i, true};
        if (text.substr(i, kCloser.size()) == kCloser) return {i, false};
    }
    return {};
}

void VParseText::ApplyTag(std::string_view tag, VTextAttribute& attribute) {
    const std::string name = platform::LowerAsciiGbk(tag);
    // "=" is never a trail byte, so the first one is a character of its own.
    const size_t equals = tag.find('=');
    const std::string value(equals == std::string_view::npos ? tag : tag.substr(equals + 1));
    if (name.starts_with("style")) {
        ApplyStyle(value, attribute);
    } else if (name.starts_with("icon")) {
        attribute.SetKind(kKindIcon);
        attribute.SetIconName(value);
    } else if (name.starts_with("anchor")) {
        attribute.SetAnchor(value);
    } else if (name.starts_with("playername")) {
        attribute.SetPlayerName(value);
    }
}

namespace {

// A 32-bit integer as the class library reads one: an optional sign, then decimal digits or "$"
// and at most eight hexadecimal digits (which may set the sign bit); nothing may follow.
std::optional<int32_t> ReadInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text[0] == '$';
    if (hex) text.remove_prefix(1);
    if (text.empty() || (hex && text.size() > 8)) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (!hex && value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (hex) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

void VParseText::ApplyStyle(std::string_view value, VTextAttribute& attribute) {
    const std::string lower = platform::LowerAsciiGbk(value);
    const std::string_view text = lower;
    uint8_t style = 0;
    size_t colour = std::string_view::npos;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] != '\\' || i + 1 == text.size()) continue;
        switch (text[i + 1]) {
            case 'b': style |= platform::kGlyphBold; break;
            case 'i': style |= platform::kGlyphItalic; break;
            case 'u': style |= platform::kGlyphUnderline; break;
            case 'c':
                if (colour == std::string_view::npos) colour = i + 2;
                break;
            default: break;
        }
    }
    attribute.Font().SetStyle(style);
    if (colour == std::string_view::npos) return;
    size_t end = colour;
    while (end < text.size() && text[end] != '\\') end += CharLength(text, end);
    if (const std::optional<int32_t> number = ReadInteger(text.substr(colour, end - colour)))
        attribute.Font().SetColor(ColorToColor32(*number));
}

void VParseText::Parse(std::string_view markup, const VTextAttribute& base) {
    Sections.clear();
    // The attributes of the open tags, innermost last: the same runs as parsing each tag's scope
    // recursively, without a call per level.
    std::vector<std::unique_ptr<VTextAttribute>> scopes;
    size_t literal = 0;  // tags past the depth limit, read as text and not yet closed
    size_t pos = 0;      // where the current run starts
    size_t from = 0;     // where the next tag is looked for
    while (pos < markup.size()) {
        const VTextAttribute& attribute = scopes.empty() ? base : *scopes.back();
        const TTagMatch tag = NextTag(markup, from);
        // The tag text runs to the next "}"; without one it is the rest but its last character.
        const size_t begin = tag.Opener ? tag.Pos + kOpener.size() : markup.size();
        size_t close = begin, last = begin;
        while (close < markup.size() && markup[close] != '}') {
            last = close;
            close += CharLength(markup, close);
        }
        if (tag.Pos != std::string_view::npos && (tag.Opener ? scopes.size() == kMaxTagDepth : literal > 0)) {
            // Past the limit a tag and its closer are text of the run they stand in.
            if (tag.Opener) {
                ++literal;
                from = close < markup.size() ? close + 1 : markup.size();
            } else {
                --literal;
                from = tag.Pos + kCloser.size();
            }
            continue;
        }
        const size_t end = std::min(tag.Pos, markup.size());
        if (end > pos) {
            auto section = std::make_unique<VSection>();
            section->Text = std::string(markup.substr(pos, end - pos));
            section->Attribute.Assign(attribute);
            Sections.push_back(std::move(section));
        }
        if (tag.Pos == std::string_view::npos) break;
        if (!tag.Opener) {
            // A closer ends the innermost tag; outside any tag it only ends the run.
            pos = from = tag.Pos + kCloser.size();
            if (!scopes.empty()) scopes.pop_back();
            continue;
        }
        std::string_view text;
        if (close < markup.size()) {
            text = markup.substr(begin, close - begin);
            pos = close + 1;
        } else {
            text = markup.substr(begin, last - begin);
            pos = markup.size();
        }
        from = pos;
        auto inner = std::make_unique<VTextAttribute>();
        inner->Assign(attribute);
        ApplyTag(text, *inner);
        scopes.push_back(std::move(inner));
    }
}

// ---- VChatIcons ----------------------------------------------------------------------------------

VChatIcons::VChatIcons(TLookUp lookUp) : lookUp_(lookUp ? std::move(lookUp) : IconsOfChatSet()) {}

AbstractSurface* VChatIcons::Find(const std::string& name) {
    const auto known = known_.find(name);
    if (known != known_.end()) return known->second;
    if (known_.size() >= kMaxNames) return nullptr;
    AbstractSurface* icon = lookUp_(name);
    known_.emplace(name, icon);
    return icon;
}

// ---- VLine and VParaGraph ----------------------------------------------------------------------

int32_t VLine::GetHeight() const {
    int32_t height = 0;
    for (const auto& section : Sections) height = std::max(height, section->Height);
    return height;
}

int32_t VParaGraph::GetHeight() const {
    int32_t height = 0;
    for (const auto& line : Lines) height += line->GetHeight() + Document->LineSpacing;
    return height;
}

VLine& VParaGraph::NewLine() {
    Lines.push_back(std::make_unique<VLine>());
    return *Lines.back();
}

void VParaGraph::AddSection(VLine& line, const VSection& from, std::string text, int32_t x, int32_t width) {
    auto section = std::make_unique<VSection>();
    section->X = x;
    section->Text = std::move(text);
    section->Width = width;
    section->Attribute.Assign(from.Attribute);
    if (section->Attribute.Kind() == kKindIcon) {
        section->Icon = Document->Icons.Find(section->Attribute.IconName());
        if (section->Icon != nullptr) {
            section->Width = section->Icon->GetWidth();
            section->Height = section->Icon->GetHeight();
        }
    } else {
        section->Height = TextHeightOf(section->Attribute.Font());
    }
    line.Sections.push_back(std::move(section));
}

int32_t VParaGraph::WrapText(const VSection& section, int32_t x) {
    const std::vector<TCell> cells = CellsOf(section.Text);
    std::vector<int64_t> right(cells.size() + 1, 0);  // right[i]: width of the first i characters
    for (size_t i = 0; i < cells.size(); ++i) right[i + 1] = right[i] + Document->CharCellWidth(cells[i].Char);
    const auto bytes = [&](size_t from, size_t to) {
        const size_t begin = cells[from].Begin;
        const size_t end = to < cells.size() ? cells[to].Begin : section.Text.size();
        return section.Text.substr(begin, end - begin);
    };
    const int32_t width = Document->Width;
    VLine* line = Lines.back().get();
    int64_t available = int64_t{width} - x;
    size_t first = 0;
    bool firstLine = true;  // still on the line the text started on
    while (first < cells.size()) {
        // The first character at which the running width exceeds what is left on the line.
        size_t cut = first;
        while (cut < cells.size() && right[cut + 1] - right[first] <= available) ++cut;
        if (cut == cells.size()) {
            if (firstLine) return x;  // it fits after all: not added
            AddSection(*line, section, bytes(first, cut), 0, static_cast<int32_t>(right[cut] - right[first]));
            return static_cast<int32_t>(right[cut] - right[first]);
        }
        if (cut == first && line->Sections.empty()) ++cut;  // an empty line takes one character at least
        if (cut > first) {
            const int32_t partX = firstLine ? x : 0;
            const auto partWidth = static_cast<int32_t>(right[cut] - right[first]);
            AddSection(*line, section, bytes(first, cut), partX, partWidth);
            if (cut == cells.size()) return partX + partWidth;
        }
        line = &NewLine();
        available = width;
        first = cut;
        firstLine = false;
    }
    return x;
}

void VParaGraph::Layout() {
    Lines.clear();
    VParseText parser;
    parser.Parse(Text, Document->DefaultAttribute);
    NewLine();
    int32_t x = 0;
    for (const auto& parsed : parser.Sections) {
        VSection& section = *parsed;
        if (section.Attribute.Kind() == kKindIcon) {
            AbstractSurface* icon = Document->Icons.Find(section.Attribute.IconName());
            section.Width = icon == nullptr ? 0 : icon->GetWidth();
        } else {
            int64_t width = 0;
            for (const TCell& cell : CellsOf(section.Text)) width += Document->CharCellWidth(cell.Char);
            section.Width = static_cast<int32_t>(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()));
        }
        section.X = x;
        // The parsed section is not needed after it is placed: its text moves on.
        if (!Document->WordWrap || int64_t{x} + section.Width <= Document->Width) {
            AddSection(*Lines.back(), section, std::move(section.Text), x, section.Width);
            x += section.Width;
        } else if (section.Attribute.Kind() == kKindIcon) {
            AddSection(NewLine(), section, std::move(section.Text), 0, section.Width);
            x = section.Width;
        } else {
            x = WrapText(section, x);
        }
    }
}

// ---- VDocument ---------------------------------------------------------------------------------

VDocument::VDocument() {
    DefaultAttribute.Font().SetColor(ColorToColor32(0xFFFFFF));
    DefaultAttribute.Font().SetSize(9);
    DefaultAttribute.Font().SetStyle(0);
}

VDocument::~VDocument() = default;

int32_t VDocument::CharCellWidth(char16_t c) const {
    if (CharWidth > 0) return c < 0x100 ? CharWidth : 2 * CharWidth;
    TPixelsBufRef glyph;
    const TCharKey key = DefaultAttribute.Font().Key();
    PrepareText(key, std::u16string_view(&c, 1));
    GetCharImage(key, c, glyph);
    return glyph.Width;
}

void VDocument::AddParagraph(const std::string& markup) {
    const VParaGraph* previous = paragraphs_.empty() ? nullptr : paragraphs_.back().get();
    paragraphs_.push_back(std::make_unique<VParaGraph>(*this, markup));
    VParaGraph& added = *paragraphs_.back();
    if (!FirstLayoutDone || !CanLayout()) {
        added.Layout();
        Layout();
        return;
    }
    // Once the document has been laid out whole, every setter that changes the layout lays it out
    // again: the paragraphs before have not changed, and the new one goes below the last.
    added.Left = 0;
    added.Top = previous == nullptr ? 0 : previous->Top + previous->GetHeight();
    added.Layout();
    LineCount += added.GetLineCount();
}

void VDocument::DeleteFirstParagraphs(int32_t count) {
    count = std::clamp(count, 0, GetParagraphCount());
    if (count == 0) return;
    int32_t height = 0, lines = 0;
    for (int32_t i = 0; i < count; ++i) {
        height += paragraphs_[size_t(i)]->GetHeight();
        lines += paragraphs_[size_t(i)]->GetLineCount();
    }
    paragraphs_.erase(paragraphs_.begin(), paragraphs_.begin() + count);
    for (const auto& paragraph : paragraphs_) paragraph->Top -= height;
    LineCount = std::max(0, LineCount - lines);
}

void VDocument::Clear() {
    paragraphs_.clear();
    LineCount = 0;
}

VParaGraph* VDocument::GetParagraph(int32_t index) {
    if (index < 0 || index >= GetParagraphCount()) return nullptr;
    return paragraphs_[static_cast<size_t>(index)].get();
}

void VDocument::SetWordWrap(bool value) {
    if (WordWrap == value) return;
    WordWrap = value;
    Layout();
}

void VDocument::SetWidth(int32_t value) {
    if (Width == value) return;
    Width = value;
    Layout();
}

void VDocument::SetLineHeight(int32_t value) {
    if (LineHeight == value) return;
    LineHeight = value;
    Layout();
}

void VDocument::SetCharWidth(int32_t value) {
    if (CharWidth == value) return;
    CharWidth = value;
    Layout();
}

void VDocument::Layout() {
    if (!CanLayout()) return;
    LineCount = 0;
    int32_t top = 0;
    for (const auto& paragraph : paragraphs_) {
        paragraph->Left = 0;
        paragraph->Top = top;
        paragraph->Layout();
        top += paragraph->GetHeight();
        LineCount += paragraph->GetLineCount();
    }
    if (FirstLayoutDone) return;
    FirstLayoutDone = true;
    // Last: the handler may add or clear paragraphs, which lays them out afresh.
    if (OnFirstLayout) OnFirstLayout(nullptr);
}

int64_t VDocument::HeightOfLines(int32_t n) const {
    int64_t height = 0;
    for (const auto& paragraph : paragraphs_) {
        for (const auto& line : paragraph->Lines) {
            if (n-- <= 0) return height;
            height += line->GetHeight() + LineSpacing;
        }
    }
    return height;
}

void VDocument::Draw(AbstractSurface& surface, int32_t topLine, const TRect& rect) {
    AbstractCanvas& canvas = surface.GetCanvas();
    int64_t runningY = 0;
    int64_t index = 0;  // of the line at hand, all paragraphs counted together
    for (const auto& paragraph : paragraphs_) {
        int64_t drawn = 0;  // height of the lines of this paragraph drawn so far
        for (const auto& line : paragraph->Lines) {
            if (index++ < topLine) continue;
            const int64_t height = line->GetHeight() + LineSpacing;
            // Only whole lines, and none after the first that does not fit: the view stays unbroken.
            if (runningY + drawn + height - LineSpacing > Height) return;
            DrawLine(canvas, *line, rect.Left, static_cast<int32_t>(rect.Top + runningY + drawn));
            drawn += height;
        }
        runningY += drawn;
        if (runningY > Height) return;
    }
}

void VDocument::DrawLine(AbstractCanvas& canvas, VLine& line, int32_t left, int32_t y) {
    // Text on a line with an icon sits on the icon's bottom: the heights are the last of each kind
    // seen up to the section where both kinds have been met. Text never moves above its line.
    int32_t iconHeight = 0, textHeight = 0;
    bool icon = false, text = false;
    for (const auto& section : line.Sections) {
        if (section->Attribute.Kind() == kKindIcon) {
            iconHeight = section->Height;
            icon = true;
        } else {
            textHeight = section->Height;
            text = true;
        }
        if (icon && text) break;
    }
    const int32_t shift = icon && text ? std::max(0, iconHeight - textHeight) : 0;

    TQFont& font = canvas.GetFont();
    for (const auto& section : line.Sections) {
        const int32_t x = left + section->X;
        if (section->Attribute.Kind() == kKindIcon) {
            if (section->Icon != nullptr) canvas.Draw(*section->Icon, x, y, 255);
            continue;
        }
        const uint8_t style = font.Style();
        font.SetStyle(section->Attribute.Font().Style());
        const TARGBColor32 colour = section->Attribute.Font().Color();
        const std::string& chars = section->Text;
        // A byte below 127 is a character of its own, any other starts a character of two; each
        // sits in the cell of its first byte.
        for (size_t p = 0; p < chars.size();) {
            const size_t length = static_cast<unsigned char>(chars[p]) < 127 || p + 1 == chars.size() ? 1 : 2;
            canvas.TextOut(x + CharWidth * static_cast<int32_t>(p), y + shift, chars.substr(p, length), colour);
            p += length;
        }
        font.SetStyle(style);
    }
}

VSection* VDocument::SectionAt(int32_t x, int32_t y, int32_t topLine) {
    // In document coordinates: the view starts at TopLine's line.
    const int64_t shifted = int64_t{y} + HeightOfLines(topLine);
    if (shifted > std::numeric_limits<int32_t>::max()) return nullptr;
    const TPoint point{x, static_cast<int32_t>(shifted)};
    for (const auto& paragraph : paragraphs_) {
        const TRect area{paragraph->Left, paragraph->Top, Width, paragraph->Top + paragraph->GetHeight()};
        if (!VRectUtil::PtInRect(area, point)) continue;
        int32_t bandTop = paragraph->Top;
        for (const auto& line : paragraph->Lines) {
            const int32_t bandBottom = bandTop + line->GetHeight() + LineSpacing;
            if (VRectUtil::PtInRect({0, bandTop, Width, bandBottom}, point)) {
                for (const auto& section : line->Sections) {
                    if (section->X <= x && x < section->X + section->Width) return section.get();
                }
                return nullptr;
            }
            bandTop = bandBottom;
        }
        return nullptr;
    }
    return nullptr;
}

// ---- VMemoSprite ---------------------------------------------------------------------------------

namespace {

// The part of text before the first ";" and the part between the first and the second.
void FirstTwoWords(const std::string& text, std::string& first, std::string& second) {
    const size_t end = text.find(';');
    first = text.substr(0, end);
    if (end == std::string::npos) return;
    const size_t next = text.find(';', end + 1);
    second = text.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
}

}  // namespace

VMemoSprite::VMemoSprite(int32_t NormalCursor) : NormalCursor(NormalCursor) {
    // The engine shows a sprite's own Cursor only without the default one, and the hand over links
    // is what MouseMove is for.
    UseDefaultCursor = false;
    Cursor = static_cast<int16_t>(NormalCursor);
}

void VMemoSprite::AddLine(const std::string& Markup) {
    std::string line;
    line.reserve(Markup.size());
    for (const char c : Markup)
        if (c != '\r' && c != '\n') line.push_back(c);
    Document.AddParagraph(line);
    Touch();
}

void VMemoSprite::Clear() {
    Document.Clear();
    Touch();
}

void VMemoSprite::DeleteFirstParagraphs(int32_t Count) {
    Document.DeleteFirstParagraphs(Count);
    Touch();
}

void VMemoSprite::SetTopLine(int32_t Value) {
    if (TopLine == Value) return;
    TopLine = Value;
    Touch();
}

void VMemoSprite::SetWordWrap(bool Value) {
    if (Document.WordWrap == Value) return;
    Document.SetWordWrap(Value);
    Touch();
}

void VMemoSprite::MeasureCells(AbstractCanvas& Canvas) {
    TQFont& font = Canvas.GetFont();
    font.SetName(Document.DefaultAttribute.Font().Name());
    font.SetSize(Document.DefaultAttribute.Font().Size());
    font.SetStyle(0);
    int32_t width = 0, height = 0;
    Canvas.TextExtent("A", width, height);
    Document.SetLineHeight(height);
    Document.SetCharWidth(width);
}

int32_t VMemoSprite::MeasureLines(AbstractSurface& Surface) {
    AbstractCanvas& canvas = Surface.GetCanvas();
    TQFont saved;
    saved.Assign(canvas.GetFont());
    MeasureCells(canvas);
    canvas.GetFont().Assign(saved);
    return Document.GetLineCount();
}

void VMemoSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    AbstractCanvas& canvas = Surface.GetCanvas();
    TQFont saved;
    saved.Assign(canvas.GetFont());
    const std::weak_ptr<void> alive = Alive();
    MeasureCells(canvas);  // lays out only when the cells changed; OnFirstLayout may run
    if (alive.expired()) return;
    Document.Draw(Surface, TopLine, GetAbsoluteRect());
    canvas.GetFont().Assign(saved);
}

void VMemoSprite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const std::weak_ptr<void> alive = Alive();
    AbstractSprite::MouseMove(Shift, X, Y);
    if (alive.expired()) return;
    const VSection* section = Document.SectionAt(X, Y, TopLine);
    const bool link =
        section != nullptr && (!section->Attribute.Anchor().empty() || !section->Attribute.PlayerName().empty());
    Cursor = link ? static_cast<int16_t>(platform::kCursorHandPoint) : static_cast<int16_t>(NormalCursor);
}

void VMemoSprite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const std::weak_ptr<void> alive = Alive();
    AbstractSprite::MouseUp(Button, Shift, X, Y);
    // A release off the memo (it holds the capture wherever the pointer goes) is under no line the
    // view shows.
    if (alive.expired() || !HitTest(X, Y)) return;
    const VSection* section = Document.SectionAt(X, Y, TopLine);
    if (section == nullptr) return;
    // Copies first: a handler may add lines, clear the memo or free it.
    if (!section->Attribute.Anchor().empty()) {
        std::string first, second;
        FirstTwoWords(section->Attribute.Anchor(), first, second);
        if (OnAnchorClick) OnAnchorClick(this, first, second);
    } else if (!section->Attribute.PlayerName().empty()) {
        const std::string name = section->Attribute.PlayerName();
        if (OnPlayerNameClick) OnPlayerNameClick(this, name);
    }
}

void VMemoSprite::Resize() {
    Document.SetWidth(Width);
    Document.SetHeight(Height);
}

}  // namespace morvek
