#include "source/editor_setup.h"

#include "app/win_main.h"
#include "platform/source_editor.h"
#include "source/font_size.h"

#include <QColor>

namespace {

using Sci = QsciScintillaBase;

// Style numbers of Scintilla's hypertext lexer.
enum HypertextStyle : unsigned long {
    SCE_H_DEFAULT = 0,
    SCE_H_TAG = 1,
    SCE_H_TAGUNKNOWN = 2,
    SCE_H_ATTRIBUTE = 3,
    SCE_H_ATTRIBUTEUNKNOWN = 4,
    SCE_H_NUMBER = 5,
    SCE_H_DOUBLESTRING = 6,
    SCE_H_SINGLESTRING = 7,
    SCE_H_OTHER = 8,
    SCE_H_COMMENT = 9,
    SCE_H_ENTITY = 10,
    SCE_H_TAGEND = 11,
    SCE_H_XMLSTART = 12,
    SCE_H_XMLEND = 13,
    SCE_H_CDATA = 17,
    SCE_H_VALUE = 19,
    SCE_HJ_DEFAULT = 41,
    SCE_HJ_COMMENT = 42,
    SCE_HJ_COMMENTLINE = 43,
    SCE_HJ_COMMENTDOC = 44,
    SCE_HJ_NUMBER = 45,
    SCE_HJ_WORD = 46,
    SCE_HJ_KEYWORD = 47,
    SCE_HJ_DOUBLESTRING = 48,
    SCE_HJ_SINGLESTRING = 49,
    SCE_HJ_SYMBOLS = 50,
    SCE_HJ_STRINGEOL = 51,
    SCE_HJ_REGEX = 52,
};

// The colour scheme, written 0xRRGGBB.
constexpr unsigned DefaultText = 0x2D3748;
constexpr unsigned White = 0xFFFFFF;
constexpr unsigned TagRed = 0xE53E3E;
constexpr unsigned UnknownRed = 0xFF0000;
constexpr unsigned UnknownBack = 0xFED7D7;
constexpr unsigned Blue = 0x3182CE;
constexpr unsigned Purple = 0x805AD5;
constexpr unsigned Green = 0x38A169;
constexpr unsigned Slate = 0x4A5568;
constexpr unsigned CommentGrey = 0x718096;
constexpr unsigned Amber = 0xD69E2E;
constexpr unsigned Pink = 0xD53F8C;
constexpr unsigned LineNumberFore = 0xF0F0F0;
constexpr unsigned MarginGrey = 0x808080;
constexpr unsigned GuideGrey = 0xE2E8F0;
constexpr unsigned PaleBack = 0xF7FAFC;
constexpr unsigned Cyan = 0x00FFFF;
constexpr unsigned Black = 0x000000;

// Scintilla takes a colour with red in the lowest byte, green in the next, blue in the third.
constexpr long sciColour(unsigned rgb)
{
    return static_cast<long>(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16));
}

QColor qColour(unsigned rgb)
{
    return QColor(static_cast<QRgb>(rgb));
}

// Every operation asks the window for its editor afresh; a window without one fails the step.
class EditorSteps {
public:
    explicit EditorSteps(winMain &w) : m_w(w) {}

    SourceEditor &editor() const { return m_w.sourceEditor(); }

    long send(unsigned msg, unsigned long wParam = 0, long lParam = 0) const
    {
        return editor().SendScintilla(msg, wParam, lParam);
    }
    void sendText(unsigned msg, unsigned long wParam, const char *text) const
    {
        editor().SendScintilla(msg, wParam, text);
    }

    void styleFore(unsigned long style, unsigned rgb) const { send(Sci::SCI_STYLESETFORE, style, sciColour(rgb)); }
    void styleBack(unsigned long style, unsigned rgb) const { send(Sci::SCI_STYLESETBACK, style, sciColour(rgb)); }
    void styleBold(unsigned long style) const { send(Sci::SCI_STYLESETBOLD, style, 1); }
    void styleItalic(unsigned long style) const { send(Sci::SCI_STYLESETITALIC, style, 1); }

    void margin(unsigned long number, long type, long width) const
    {
        send(Sci::SCI_SETMARGINTYPEN, number, type);
        send(Sci::SCI_SETMARGINWIDTHN, number, width);
    }
    void marginMask(unsigned long number, quint32 mask) const
    {
        // Scintilla keeps the mask as a 32-bit int: pass the bit pattern.
        send(Sci::SCI_SETMARGINMASKN, number, static_cast<qint32>(mask));
    }
    void marginSensitive(unsigned long number) const { send(Sci::SCI_SETMARGINSENSITIVEN, number, 1); }

private:
    winMain &m_w;
};

const char *const HTMLWords =
    "a abbr address area article aside audio b base bdi bdo blockquote body br button canvas caption "
    "cite code col colgroup data datalist dd del details dfn dialog div dl dt em embed fieldset "
    "figcaption figure footer form h1 h2 h3 h4 h5 h6 head header hgroup hr html i iframe img input "
    "ins kbd label legend li link main map mark menu meta meter nav noscript object ol optgroup "
    "option output p param picture pre progress q rp rt ruby s samp script section select small "
    "source span strong style sub summary sup svg table tbody td template textarea tfoot th thead "
    "time title tr track u ul var video wbr accept accept-charset accesskey action allowfullscreen "
    "allowpaymentrequest alt async autocomplete autofocus autoplay capture charset checked cite "
    "class cols colspan content contenteditable controls coords crossorigin data datetime default "
    "defer dir dirname disabled download draggable enctype for form formaction formenctype "
    "formmethod formnovalidate formtarget headers height hidden high href hreflang http-equiv id "
    "inputmode integrity is itemid itemprop itemref itemscope itemtype kind label lang list loop low "
    "manifest max maxlength media method min minlength multiple muted name novalidate open optimum "
    "pattern placeholder poster preload readonly referrerpolicy rel required reversed role rows "
    "rowspan sandbox scope selected shape size sizes span spellcheck src srcdoc srclang srcset start "
    "step style tabindex target title translate type usemap value width wrap onabort onafterprint "
    "onbeforeprint onbeforeunload onblur oncanplay oncanplaythrough onchange onclick oncontextmenu "
    "oncopy oncut ondblclick ondrag ondragend ondragenter ondragleave ondragover ondragstart ondrop "
    "ondurationchange onemptied onended onerror onfocus onhashchange oninput oninvalid onkeydown "
    "onkeypress onkeyup onload onloadeddata onloadedmetadata onloadstart onmousedown onmouseenter "
    "onmouseleave onmousemove onmouseout onmouseover onmouseup onmousewheel onoffline ononline "
    "onpagehide onpageshow onpaste onpause onplay onplaying onpopstate onprogress onratechange "
    "onreset onresize onscroll onseeked onseeking onselect onshow onstalled onstorage onsubmit "
    "onsuspend ontimeupdate ontoggle onunload onvolumechange onwaiting onwheel aria-activedescendant "
    "aria-atomic aria-autocomplete aria-busy aria-checked aria-colcount aria-colindex aria-colspan "
    "aria-controls aria-current aria-describedby aria-details aria-disabled aria-dropeffect "
    "aria-errormessage aria-expanded aria-flowto aria-grabbed aria-haspopup aria-hidden aria-invalid "
    "aria-keyshortcuts aria-label aria-labelledby aria-level aria-live aria-multiline "
    "aria-multiselectable aria-orientation aria-owns aria-placeholder aria-posinset aria-pressed "
    "aria-readonly aria-relevant aria-required aria-roledescription aria-rowcount aria-rowindex "
    "aria-rowspan aria-selected aria-setsize aria-sort aria-valuemax aria-valuemin aria-valuenow "
    "aria-valuetext !doctype html public system ";

const char *const JavaScriptWords =
    "abstract await boolean break byte case catch class const continue debugger default delete do "
    "else enum export extends false finally for function goto if implements import in instanceof "
    "interface let new null private protected public return static super switch this throw true try "
    "typeof var void while with yield Array Boolean Date Function Number Object RegExp String Math "
    "JSON console window document localStorage sessionStorage Promise async of ";

const char *const CSSWords =
    "background border color display font height margin padding width position top left right bottom "
    "z-index opacity transition transform animation @media @keyframes @import @charset hover active "
    "focus visited link ";

} // namespace

const char *htmlWordList()
{
    return HTMLWords;
}

const char *javaScriptWordList()
{
    return JavaScriptWords;
}

const char *cssWordList()
{
    return CSSWords;
}

QString html5SetupStatusText()
{
    return QStringLiteral("HTML5 lexer initialized successfully");
}

void AddWordsForAutoComplete(winMain &w, const QString &words)
{
    w.AutoCompleteWords.append(words.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

namespace {

// The hypertext lexer, its properties and keyword sets (into colouring, which the editor applies), and the
// words offered for autocompletion.
void setUpLexer(winMain &w, const EditorSteps &ed, SourceEditor::Colouring &colouring)
{
    // No idle colouring of Scintilla's own, which goes on from an edit to the end of the document: the editor
    // colours what the view needs as it paints and the rest between events, as far as an edit matters
    // (SourceEditor), so that a view that jumps far ahead (to the end, to a found word) finds it coloured.
    ed.send(Sci::SCI_SETIDLESTYLING, Sci::SC_IDLESTYLING_NONE);
    colouring.lexer = "hypertext";

    AddWordsForAutoComplete(w, QString::fromLatin1(HTMLWords));
    AddWordsForAutoComplete(w, QString::fromLatin1(JavaScriptWords));
    AddWordsForAutoComplete(w, QString::fromLatin1(CSSWords));
    ed.send(Sci::SCI_AUTOCSETIGNORECASE, 1);
    ed.send(Sci::SCI_AUTOCSETAUTOHIDE, 1);
    ed.send(Sci::SCI_AUTOCSETMAXHEIGHT, 10);
    ed.send(Sci::SCI_AUTOCSETMAXWIDTH, 300);

    // Keyword sets: HTML elements and attributes, JavaScript keywords, and the style words in the lexer's
    // third set.
    colouring.keywordSets = {HTMLWords, JavaScriptWords, CSSWords};

    colouring.properties = {
        {"lexer.html.tags.case.sensitive", "0"},
        {"lexer.html.allow.scripts", "1"},
        {"html.tags.case.sensitive", "0"},
        // Script in ASP blocks is JavaScript.
        {"asp.default.language", "1"},
    };
}

// The text styles: the default style copied to all, then the HTML and JavaScript styles, braces, the
// selection, the caret and its line, and the indentation guides.
void setUpStyles(const EditorSteps &ed)
{
    // The default style, complete before the clear-all copies it to every style.
    ed.send(Sci::SCI_STYLESETSIZE, Sci::STYLE_DEFAULT, static_cast<long>(LoadEditorFontSizePreference(12)));
    ed.sendText(Sci::SCI_STYLESETFONT, Sci::STYLE_DEFAULT, "Consolas");
    ed.styleFore(Sci::STYLE_DEFAULT, DefaultText);
    // Through QsciScintilla, which remembers the paper (and below the text colour) and puts them back
    // when the editor is enabled again; it sets styles 0 and 32.
    ed.editor().setPaper(qColour(White));
    ed.send(Sci::SCI_STYLECLEARALL);

    // HTML.
    ed.editor().setColor(qColour(DefaultText)); // style 0
    ed.styleFore(SCE_H_TAG, TagRed);
    ed.styleBold(SCE_H_TAG);
    ed.styleFore(SCE_H_TAGUNKNOWN, UnknownRed);
    ed.styleBack(SCE_H_TAGUNKNOWN, UnknownBack);
    ed.styleFore(SCE_H_ATTRIBUTE, Blue);
    ed.styleFore(SCE_H_ATTRIBUTEUNKNOWN, UnknownRed);
    ed.styleBack(SCE_H_ATTRIBUTEUNKNOWN, UnknownBack);
    ed.styleFore(SCE_H_NUMBER, Purple);
    ed.styleFore(SCE_H_DOUBLESTRING, Green);
    ed.styleFore(SCE_H_SINGLESTRING, Green);
    ed.styleFore(SCE_H_VALUE, Green);
    ed.styleFore(SCE_H_OTHER, Slate);
    ed.styleFore(SCE_H_COMMENT, CommentGrey);
    ed.styleItalic(SCE_H_COMMENT);
    ed.styleFore(SCE_H_ENTITY, Amber);
    ed.styleFore(SCE_H_TAGEND, TagRed);
    ed.styleFore(SCE_H_XMLSTART, Blue);
    ed.styleFore(SCE_H_XMLEND, Blue);
    ed.styleFore(SCE_H_CDATA, Purple);

    // JavaScript.
    ed.styleFore(SCE_HJ_DEFAULT, DefaultText);
    ed.styleFore(SCE_HJ_COMMENT, CommentGrey);
    ed.styleItalic(SCE_HJ_COMMENT);
    ed.styleFore(SCE_HJ_COMMENTLINE, CommentGrey);
    ed.styleItalic(SCE_HJ_COMMENTLINE);
    ed.styleFore(SCE_HJ_COMMENTDOC, Slate);
    ed.styleItalic(SCE_HJ_COMMENTDOC);
    ed.styleFore(SCE_HJ_NUMBER, Purple);
    ed.styleFore(SCE_HJ_WORD, DefaultText);
    ed.styleFore(SCE_HJ_KEYWORD, Pink);
    ed.styleBold(SCE_HJ_KEYWORD);
    ed.styleFore(SCE_HJ_DOUBLESTRING, Green);
    ed.styleFore(SCE_HJ_SINGLESTRING, Green);
    ed.styleFore(SCE_HJ_SYMBOLS, Slate);
    ed.styleFore(SCE_HJ_STRINGEOL, UnknownRed);
    ed.styleFore(SCE_HJ_REGEX, Amber);

    ed.styleFore(Sci::STYLE_BRACELIGHT, Blue);
    ed.styleBold(Sci::STYLE_BRACELIGHT);
    ed.styleFore(Sci::STYLE_BRACEBAD, TagRed);
    ed.styleBold(Sci::STYLE_BRACEBAD);

    // Selection: black on cyan.
    ed.send(Sci::SCI_SETSELBACK, 1, sciColour(Cyan));
    ed.send(Sci::SCI_SETSELFORE, 1, sciColour(Black));
    ed.send(Sci::SCI_SETCARETFORE, sciColour(DefaultText));
    ed.send(Sci::SCI_SETCARETWIDTH, 2);
    ed.send(Sci::SCI_SETCARETLINEVISIBLE, 1);
    ed.send(Sci::SCI_SETCARETLINEBACK, sciColour(PaleBack));

    // Indentation guides inside leading white space.
    ed.send(Sci::SCI_SETINDENTATIONGUIDES, Sci::SC_IV_REAL);
    ed.styleFore(Sci::STYLE_INDENTGUIDE, GuideGrey);
}

// The margins: line numbers (one point smaller than the text, their background also filling the symbol
// margin), a symbol margin for markers 0 to 24, and the folding margin.
void setUpMargins(const EditorSteps &ed)
{
    const long defaultSize = ed.send(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT);
    ed.send(Sci::SCI_STYLESETSIZE, Sci::STYLE_LINENUMBER, defaultSize - 1);
    ed.styleFore(Sci::STYLE_LINENUMBER, LineNumberFore);
    ed.styleBack(Sci::STYLE_LINENUMBER, MarginGrey);

    ed.margin(0, Sci::SC_MARGIN_NUMBER, 62);
    ed.marginMask(0, 0);
    // Wider when the document's line numbers need it.
    ed.editor().setLineNumberMarginMinimum(62);
    ed.margin(1, Sci::SC_MARGIN_SYMBOL, 25);
    ed.marginSensitive(1);
    ed.marginMask(1, ~static_cast<quint32>(Sci::SC_MASK_FOLDERS));
    ed.margin(2, Sci::SC_MARGIN_SYMBOL, 25);
    ed.marginMask(2, static_cast<quint32>(Sci::SC_MASK_FOLDERS));
    ed.marginSensitive(2);
}

// Folding: what the lexer folds (its properties, into colouring), the arrows on fold headers (nothing on
// the other lines) in markers 25 to 31, and what a click or an edit does to the folds.
void setUpFolding(const EditorSteps &ed, SourceEditor::Colouring &colouring)
{
    colouring.properties += {
        {"fold", "1"},
        {"fold.html", "1"},
        {"fold.html.preprocessor", "1"},
        {"fold.hypertext.comment", "1"},
        {"fold.hypertext.heredoc", "1"},
    };

    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_ARROWDOWN);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_ARROW);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_EMPTY);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_EMPTY);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_ARROW);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_ARROWDOWN);
    ed.send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_EMPTY);
    for (unsigned long marker = 25; marker <= 31; ++marker) {
        ed.send(Sci::SCI_MARKERSETFORE, marker, sciColour(Slate));
        ed.send(Sci::SCI_MARKERSETBACK, marker, sciColour(PaleBack));
    }
    // A click on a fold arrow folds or unfolds it; an edit that changes the fold structure shows the lines
    // it would otherwise leave hidden (while lines are folded away: see setAutomaticFold).
    ed.editor().setAutomaticFold(Sci::SC_AUTOMATICFOLD_SHOW | Sci::SC_AUTOMATICFOLD_CLICK
                                 | Sci::SC_AUTOMATICFOLD_CHANGE);
}

// The marks on the text: indicators 0 and 1 (squiggles under the text) and markers 0 (a bookmark) and 1
// (a circle).
void setUpMarkers(const EditorSteps &ed)
{
    ed.send(Sci::SCI_INDICSETSTYLE, 0, Sci::INDIC_SQUIGGLE);
    ed.send(Sci::SCI_INDICSETFORE, 0, sciColour(TagRed));
    ed.send(Sci::SCI_INDICSETUNDER, 0, 1);
    ed.send(Sci::SCI_INDICSETALPHA, 0, 128);
    ed.send(Sci::SCI_INDICSETSTYLE, 1, Sci::INDIC_SQUIGGLE);
    ed.send(Sci::SCI_INDICSETFORE, 1, sciColour(Amber));
    ed.send(Sci::SCI_INDICSETUNDER, 1, 1);
    ed.send(Sci::SCI_INDICSETALPHA, 1, 128);

    ed.send(Sci::SCI_MARKERDEFINE, 0, Sci::SC_MARK_BOOKMARK);
    ed.send(Sci::SCI_MARKERSETFORE, 0, sciColour(White));
    ed.send(Sci::SCI_MARKERSETBACK, 0, sciColour(Blue));
    ed.send(Sci::SCI_MARKERDEFINE, 1, Sci::SC_MARK_CIRCLE);
    ed.send(Sci::SCI_MARKERSETFORE, 1, sciColour(White));
    ed.send(Sci::SCI_MARKERSETBACK, 1, sciColour(TagRed));
}

} // namespace

void SetupHTML5(winMain &w)
{
    const EditorSteps ed(w);
    SourceEditor::Colouring colouring;
    setUpLexer(w, ed, colouring);
    setUpStyles(ed);
    setUpMargins(ed);
    setUpFolding(ed, colouring);
    setUpMarkers(ed);
    // Last, once the styles are set: a page with a long line shows as plain text in the default text style.
    ed.editor().setStatusText(html5SetupStatusText());
    ed.editor().setColouring(colouring);
}
