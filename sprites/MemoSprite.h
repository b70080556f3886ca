#pragma once

// The rich-text memo: paragraphs of a small markup language laid out into lines of fixed-width
// character cells, drawn whole line by whole line, with clickable anchors and player names.
//
// Markup: "{\\name=value}" opens a tag (a brace and two backslashes), "{//}" closes the innermost
// one; a tag's attribute holds up to its closer and is inherited by the tags inside it. Names are
// "style" (switches \b \i \u and \c<colour>), "icon", "anchor" and "playername"; any other name
// scopes but changes nothing. The grammar has no escape: text that comes from outside the program
// must pass through EscapeMarkup before it is spliced into markup.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "foundation/Rect.h"
#include "graphics/GraphicInter.h"
#include "graphics/Q_DrawText.h"
#include "sprites/Sprites.h"

namespace morvek {

// The text with every "{" and "}" that is a character of its own replaced by the full-width
// "｛" / "｝", and a lead byte cut off at the end dropped (it would pair with whatever the caller
// appends next, perhaps the program's own brace). Spliced into markup, the result opens, closes and
// ends no tag, and as a tag value it ends only where the caller's "}" does. Double-byte characters
// whose trail byte is a brace stay as they are: the parser never takes a trail byte for markup.
// Every caller that puts text of other players or of the servers into markup escapes it first.
std::string EscapeMarkup(std::string_view text);

// Kinds of a run.
inline constexpr uint8_t kKindText = 0;
inline constexpr uint8_t kKindIcon = 1;

// The look and meaning of a run. Every setter fires OnChange when the value changes, and so does
// any change of the font. Copies made by Assign share the icon name, anchor and player name with
// their source (a name is never changed in place, only replaced), so every scope, run and piece
// of a line that inherits a long value costs the same as one that inherits none.
class VTextAttribute {
public:
    using TChangeEvent = Method<void(VTextAttribute*)>;

    VTextAttribute();
    VTextAttribute(const VTextAttribute&) = delete;
    VTextAttribute& operator=(const VTextAttribute&) = delete;

    // The font (face, size, colour, style, antialias), Kind, Anchor, PlayerName and IconName.
    void Assign(const VTextAttribute& source);

    const std::string& IconName() const { return Text(iconName_); }
    const std::string& Anchor() const { return Text(anchor_); }
    const std::string& PlayerName() const { return Text(playerName_); }
    uint8_t Kind() const { return kind_; }
    TQFont& Font() { return font_; }
    const TQFont& Font() const { return font_; }

    void SetIconName(const std::string& value);
    void SetAnchor(const std::string& value);
    void SetPlayerName(const std::string& value);
    void SetKind(uint8_t value);

    TChangeEvent OnChange;

private:
    // Empty when null.
    using TName = std::shared_ptr<const std::string>;

    static const std::string& Text(const TName& name);
    // True when the value changed.
    static bool Store(TName& name, const std::string& value);
    static bool Share(TName& name, const TName& source);
    void FontChanged(TQFont*);
    void Changed();

    TName iconName_;
    TName anchor_;
    TName playerName_;
    uint8_t kind_ = kKindText;
    TQFont font_;
};

// One run on one line.
class VSection {
public:
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t X = 0;  // left offset inside its line
    std::string Text;
    AbstractSurface* Icon = nullptr;  // borrowed from the chat icon set
    VTextAttribute Attribute;
};

using VSectionList = std::vector<std::unique_ptr<VSection>>;

class VLine {
public:
    // The largest section Height; 0 without sections.
    int32_t GetHeight() const;

    VSectionList Sections;
};

// The chat icons a document has asked for. Each name is asked of the icon set once and the answer
// kept for the document's life, an icon or none (a name the set lacks, a set that is not there, a
// picture that does not load), so that a line of a thousand icon runs costs one look-up, and every
// layout after the first none. The icons are borrowed from the process's icon set, which is found
// once, at the first name asked.
class VChatIcons {
public:
    using TLookUp = std::function<AbstractSurface*(const std::string& name)>;
    // Other players choose the names in their chat lines: once this many names are kept, a name
    // not among them is no icon, without asking the set (which would cost a miss on the disk each
    // time, at every layout).
    static constexpr size_t kMaxNames = 4096;

    // lookUp: how a name is asked; empty: of the process's chat icon set (GetIconChatFactory).
    explicit VChatIcons(TLookUp lookUp = {});

    // Null for no icon.
    AbstractSurface* Find(const std::string& name);

private:
    TLookUp lookUp_;
    std::unordered_map<std::string, AbstractSurface*> known_;
};

class VDocument;

class VParaGraph {
public:
    VParaGraph(VDocument& document, std::string text) : Document(&document), Text(std::move(text)) {}

    // Parses Text over the document's DefaultAttribute and builds the lines from the sections.
    void Layout();
    // The sum of line height plus LineSpacing over the lines.
    int32_t GetHeight() const;
    int32_t GetLineCount() const { return static_cast<int32_t>(Lines.size()); }

    VDocument* Document;
    std::string Text;
    std::vector<std::unique_ptr<VLine>> Lines;
    int32_t Left = 0;
    int32_t Top = 0;

private:
    void AddSection(VLine& line, const VSection& from, std::string text, int32_t x, int32_t width);
    // Places a text that does not fit at X on the current line; returns the X after its last part.
    int32_t WrapText(const VSection& section, int32_t x);
    VLine& NewLine();
};

class VDocument {
public:
    using TLayoutEvent = Method<void(VDocument*)>;

    VDocument();
    VDocument(const VDocument&) = delete;
    VDocument& operator=(const VDocument&) = delete;
    ~VDocument();

    // Lays the new paragraph out at once below the others, which keep their lines. Until the
    // first complete layout the whole document is laid out again instead (which may fire
    // OnFirstLayout).
    void AddParagraph(const std::string& markup);
    // Removes the first count paragraphs (clamped to 0..count); the others move up by their
    // height and keep their lines.
    void DeleteFirstParagraphs(int32_t count);
    // Removes every paragraph; LineCount 0.
    void Clear();
    // nullptr outside 0..count-1.
    VParaGraph* GetParagraph(int32_t index);
    int32_t GetParagraphCount() const { return static_cast<int32_t>(paragraphs_.size()); }
    int32_t GetLineCount() const { return LineCount; }

    // Each lays the document out again when the value changes.
    void SetWordWrap(bool value);
    void SetWidth(int32_t value);
    void SetLineHeight(int32_t value);
    void SetCharWidth(int32_t value);
    void SetHeight(int32_t value) { Height = value; }

    // Lays out every paragraph again, each below the one before; nothing while CharWidth,
    // LineHeight or Width is 0. OnFirstLayout(nullptr) fires once, last, after the first complete
    // layout; its handler may add or clear paragraphs.
    void Layout();

    // Draws the whole lines from TopLine on (all paragraphs counted together) that fit in Height,
    // the first at rect's top-left. A TopLine below 0 starts at the first line; past the end draws
    // nothing.
    void Draw(AbstractSurface& surface, int32_t topLine, const TRect& rect);
    // The section under (x, y), relative to the view whose first line is topLine; nullptr when none.
    VSection* SectionAt(int32_t x, int32_t y, int32_t topLine);
    // The height of the first n lines (line height plus LineSpacing each); 0 for n <= 0.
    int64_t HeightOfLines(int32_t n) const;

    // Width of one cell of a character: CharWidth below U+0100, twice that from there on; with
    // CharWidth 0 the glyph width of DefaultAttribute's font.
    int32_t CharCellWidth(char16_t c) const;

    VTextAttribute DefaultAttribute;
    VChatIcons Icons;
    bool WordWrap = true;
    int32_t LineCount = 0;
    bool FirstLayoutDone = false;
    TLayoutEvent OnFirstLayout;
    int32_t LineSpacing = 1;
    int32_t CharWidth = 0;
    int32_t LineHeight = 0;
    int32_t Width = 0;
    int32_t Height = 0;

private:
    bool CanLayout() const { return CharWidth != 0 && LineHeight != 0 && Width != 0; }
    void DrawLine(AbstractCanvas& canvas, VLine& line, int32_t left, int32_t y);

    std::vector<std::unique_ptr<VParaGraph>> paragraphs_;
};

// Where NextTag found markup: an opener or a closer at Pos, or none (Pos = npos).
struct TTagMatch {
    size_t Pos = std::string_view::npos;
    bool Opener = false;
};

// The markup parser. Markup is scanned character by character: a byte after a GBK lead byte is a
// trail byte and never opens, closes or ends a tag. Nesting is kept on a list of its own, so no
// depth of tags reaches the call stack. While kMaxTagDepth tags are open, a further opener with its
// tag text and "}" is text of the run it stands in, and so is the closer that matches it: the
// tags inside it are text too, and the closers after it end the open tags as before.
class VParseText {
public:
    static constexpr size_t kMaxTagDepth = 256;

    // Fills Sections with the runs of the markup, each with a copy of the attribute in force.
    void Parse(std::string_view markup, const VTextAttribute& base);

    // The first opener "{\\" or closer "{//}" at or after from, whichever comes first.
    static TTagMatch NextTag(std::string_view text, size_t from);
    // Applies a tag's "name=value" text (name tested lower-cased, value as written).
    static void ApplyTag(std::string_view tag, VTextAttribute& attribute);
    // Sets the style to exactly the switches present; "\c" and the number after it up to the next
    // backslash set the colour, decimal or "$" hexadecimal, a class-library colour. A number that
    // does not read as a 32-bit integer keeps the colour.
    static void ApplyStyle(std::string_view value, VTextAttribute& attribute);

    VSectionList Sections;
};

// The memo: a document shown from TopLine on, a hand over anchors and player names, and their
// clicks reported (the memo itself opens nothing).
class VMemoSprite : public AbstractSprite {
public:
    using TAnchorClickEvent = Method<void(VMemoSprite* Sender, const std::string& First, const std::string& Second)>;
    using TPlayerNameClickEvent = Method<void(VMemoSprite* Sender, const std::string& PlayerName)>;

    // The cursor over anything but an anchor or a player name (0: the default arrow).
    explicit VMemoSprite(int32_t NormalCursor = 0);

    // Appends the markup, CR and LF removed, as a paragraph laid out below the others.
    void AddLine(const std::string& Markup);
    void Clear();
    // The oldest paragraphs go; the others keep their lines (see VDocument::DeleteFirstParagraphs).
    void DeleteFirstParagraphs(int32_t Count);
    int32_t GetLineCount() const { return Document.GetLineCount(); }
    int32_t GetTopLine() const { return TopLine; }
    // Only re-stamps: scrolling lays nothing out.
    void SetTopLine(int32_t Value);
    void SetWordWrap(bool Value);
    // Takes the cell size from "A" in DefaultAttribute's face and size on the surface's canvas (whose
    // font is put back) and returns the line count; owners call it before the first draw.
    int32_t MeasureLines(AbstractSurface& Surface);
    void SetOnPlayerNameClick(TPlayerNameClickEvent Handler) { OnPlayerNameClick = Handler; }
    void SetOnFirstLayout(VDocument::TLayoutEvent Handler) { Document.OnFirstLayout = Handler; }

    // The hand over a section with an Anchor or a PlayerName, else NormalCursor.
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    // Any button: a section's Anchor goes to OnAnchorClick as its first two ";" words, else its
    // PlayerName to OnPlayerNameClick. Both handlers may change or free the memo.
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // The document takes the sprite's width (laid out again) and height.
    void Resize() override;
    void Draw(AbstractSurface& Surface) override;

    int32_t NormalCursor;
    VDocument Document;
    TAnchorClickEvent OnAnchorClick;

private:
    // Sets the canvas font to DefaultAttribute's face and size, plain, and the cells from "A".
    void MeasureCells(AbstractCanvas& Canvas);

    int32_t TopLine = 0;
    TPlayerNameClickEvent OnPlayerNameClick;
};

}  // namespace morvek
