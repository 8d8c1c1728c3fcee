/*
 * Reads style sheets and records, as sets of ids, classes and type names, which elements may keep
 * white space, be drawn inline or get generated boxes. readRulesOf walks the rules,
 * readDeclarations judges each rule's block, and addSelectors files the rule's selectors under the
 * kinds the block answered yes to. Nested rules send readDeclarations back into readRulesOf, with
 * a depth that bounds the recursion. Whatever cannot be pinned to an id, class or type widens the
 * answer to every element. The style attribute questions use the same block reader without any
 * selectors.
 */
#include "source/format/page_white_space.h"

#include "markup/css_scan.h"

using namespace markup;

namespace pagewhitespace {

namespace {

// A declaration's value in lower case, without its comments.
QString plainValue(QStringView value)
{
    if (!value.contains(u"/*"))
        return value.toString().toLower();
    QString out;
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype past = cssSkip(value, i);
        if (past != i && value[i] == u'/') {
            out.append(u' ');
        } else if (past != i) {
            out.append(value.sliced(i, past - i));
        } else {
            out.append(value[i]);
            ++i;
            continue;
        }
        i = past;
    }
    return out.toLower();
}

// Such a value is not known from the sheet, so the callers count it as a yes. The search is
// case-sensitive and relies on plainValue having lowered the text.
bool fromVariable(const QString &value)
{
    return value.contains(QLatin1String("var(")) || value.contains(QLatin1String("env("))
        || value.contains(QLatin1String("attr("));
}

bool keepsWhiteSpace(QStringView property, const QString &value)
{
    // The prefix also takes longhands such as white-space-collapse, whose value "preserve" is
    // caught by the search for "pre".
    if (!property.startsWith(u"white-space", Qt::CaseInsensitive))
        return false;
    return value.contains(QLatin1String("pre")) || value.contains(QLatin1String("break-spaces")) || fromVariable(value);
}

bool makesInline(QStringView property, const QString &value)
{
    if (property.compare(u"display", Qt::CaseInsensitive) != 0)
        return false;
    if (fromVariable(value))
        return true;
    // Whole words are compared, so "inline flex" counts through its first word. A leading "-"
    // takes vendor values such as "-webkit-box", whose effect is not judged here.
    for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
        if (word == QLatin1String("inline") || word == QLatin1String("contents")
            || word.startsWith(QLatin1String("ruby")) || word == QLatin1String("run-in")
            || word.startsWith(QLatin1String("-")))
            return true;
    }
    return false;
}

bool givesContent(QStringView property, QStringView value)
{
    return property.compare(u"content", Qt::CaseInsensitive) == 0 && cssContentGeneratesBox(value);
}

// What one declaration block says, and what the rules nested in it say.
struct BlockAnswer {
    bool keeps = false;
    bool inlines = false;
    bool content = false;
    // What the rules nested in it say: their selectors are relative to this one's, so any element may be one.
    bool nestedKeeps = false;
    bool nestedInlines = false;
    bool nestedContent = false;
};

// Which kind of subject addSelectors takes.
enum class Subjects {
    Elements,      // the element itself: a subject with a pseudo-element is not the element's
    PseudoContent, // the element whose ::before or ::after it is
};

// Adds the subjects of a selector list to the selection.
void addSelectors(QStringView selectors, ElementSelection &to, Subjects which)
{
    for (const QStringView selector : cssSelectors(selectors)) {
        // Escapes are not decoded and "&" is not resolved to its parent, so either one makes the
        // rule count for every element.
        if (selector.contains(u'\\') || selector.contains(u'&')) {
            to.all = true;
            continue;
        }
        // The subject: after the last combinator outside brackets and parentheses.
        qsizetype start = 0;
        // Each combinator moves the start behind it: in "ul > li.item" it goes to 3, 4 and then 5,
        // leaving "li.item". Brackets are jumped over as a whole, since the ">" in ":is(a > b)"
        // does not separate the subject.
        for (qsizetype k = 0; k < selector.size();) {
            const QChar s = selector[k];
            if (s == u'(' || s == u'[') {
                k = cssClosing(selector, k) + 1;
                continue;
            }
            if (const qsizetype past = cssSkip(selector, k); past != k) {
                k = past;
                continue;
            }
            if (isCssSpace(s) || s == u'>' || s == u'+' || s == u'~')
                start = k + 1;
            ++k;
        }
        const QStringView subject = selector.sliced(std::min(start, selector.size()));
        const QString lower = subject.toString().toLower();
        // The single-colon tests catch the older spellings, and ":first-l" covers both first-line
        // and first-letter.
        const bool pseudoElement = lower.contains(QLatin1String("::")) || lower.contains(QLatin1String(":before"))
            || lower.contains(QLatin1String(":after")) || lower.contains(QLatin1String(":first-l"));
        if (which == Subjects::Elements ? pseudoElement : !cssSelectsBeforeOrAfter(subject))
            continue;
        QString type, cls, id;
        // Collects the first id, the first class and a type that opens the subject: "li.item#main"
        // gives li, item and main. Names of pseudo-classes are read past but not stored. Since e
        // starts at k + 1, the loop advances even on a character that is not part of a name.
        for (qsizetype k = 0; k < subject.size();) {
            const QChar s = subject[k];
            if (s == u'(' || s == u'[') {
                k = cssClosing(subject, k) + 1;
                continue;
            }
            qsizetype e = k + 1;
            while (e < subject.size() && isCssNameChar(subject[e]))
                ++e;
            const qsizetype sigil = s == u'.' || s == u'#' || s == u':' ? 1 : 0;
            const QString word = lower.sliced(k + sigil, e - k - sigil);
            if (s == u'.' && cls.isEmpty())
                cls = word;
            else if (s == u'#' && id.isEmpty())
                id = word;
            else if (k == 0 && s != u'*' && s != u':' && s != u'.' && s != u'#' && s != u'|')
                type = lower.sliced(0, e);
            if (s == u'|') // a namespace: the name after it is the type
                type.clear();
            k = e;
        }
        // One condition is enough, because an element must meet them all to match; the set can
        // only come out too wide, never too narrow. The id goes first, then the class, then the
        // type. A subject such as "*", ":hover" or "svg|rect" leaves all three empty and counts
        // for every element.
        if (!id.isEmpty())
            to.ids.insert(id);
        else if (!cls.isEmpty())
            to.classes.insert(cls);
        else if (!type.isEmpty() && !type.contains(u'|'))
            to.names.insert(type);
        else
            to.all = true;
    }
}

// Declared ahead because it and readDeclarations call each other.
void readRulesOf(QStringView css, qsizetype from, qsizetype to, WhiteSpaceRules &rules, int depth);

BlockAnswer readDeclarations(QStringView css, qsizetype from, qsizetype to, int depth)
{
    BlockAnswer answer;
    CssDeclarationReader reader(css, from, to);
    for (CssDeclaration d; reader.next(d);) {
        // Stops the recursion at the nesting limit and answers yes to all three questions instead.
        if (d.nestedRule && depth >= kMaxCssNesting) {
            answer.nestedKeeps = answer.nestedInlines = answer.nestedContent = true; // too deep to tell
            continue;
        }
        if (d.nestedRule) {
            // Nested rules: their selectors are relative to this one's; any of them may reach anything.
            WhiteSpaceRules inner;
            // The inner rules go into a scratch set of which only the emptiness is used: their
            // selectors make no sense without the parent's.
            readRulesOf(css, d.start, d.end, inner, depth + 1);
            answer.nestedKeeps = answer.nestedKeeps || !inner.keepsWhiteSpace.isEmpty();
            answer.nestedInlines = answer.nestedInlines || !inner.mayBeInline.isEmpty();
            answer.nestedContent = answer.nestedContent || !inner.generatesContent.isEmpty();
            continue;
        }
        const QStringView property = d.name(css);
        const QString value = plainValue(d.value(css));
        answer.keeps = answer.keeps || keepsWhiteSpace(property, value);
        answer.inlines = answer.inlines || makesInline(property, value);
        answer.content = answer.content || givesContent(property, value);
    }
    return answer;
}

void readRulesOf(QStringView css, qsizetype from, qsizetype to, WhiteSpaceRules &rules, int depth)
{
    CssRuleReader reader(css, true, from, to);
    for (CssRule rule; reader.next(rule);) {
        if (rule.tooDeep) {
            // Rules the reader does not walk: any of them may reach any element.
            rules.keepsWhiteSpace.all = rules.mayBeInline.all = rules.generatesContent.all = true;
            continue;
        }
        // A group's own block holds rules rather than declarations; the rules inside it come from
        // the reader in their turn.
        if (!rule.hasBlock() || rule.isGroup())
            continue;
        if (rule.at)
            continue; // @font-face, @keyframes, @page: nothing an element's white space depends on
        // Adding the rule's own depth makes enclosing groups count towards the nesting limit too.
        const BlockAnswer answer = readDeclarations(css, rule.blockStart(), rule.blockEnd, depth + rule.depth);
        // A nested yes applies to every element: ".a { &::before { content: "x" } }" sets
        // generatesContent.all, although ".a" itself has no pseudo-element.
        rules.keepsWhiteSpace.all = rules.keepsWhiteSpace.all || answer.nestedKeeps;
        rules.mayBeInline.all = rules.mayBeInline.all || answer.nestedInlines;
        rules.generatesContent.all = rules.generatesContent.all || answer.nestedContent;
        const QStringView prelude = rule.prelude(css);
        if (answer.keeps || answer.nestedKeeps)
            addSelectors(prelude, rules.keepsWhiteSpace, Subjects::Elements);
        if (answer.inlines || answer.nestedInlines)
            addSelectors(prelude, rules.mayBeInline, Subjects::Elements);
        if (answer.content)
            addSelectors(prelude, rules.generatesContent, Subjects::PseudoContent);
    }
}

} // namespace

// Adds to the sets already there, so calling it for several sheets gives their union; nothing is
// ever taken out again.
void WhiteSpaceRules::addSheet(QStringView css)
{
    readRulesOf(css, 0, css.size(), *this, 0);
}

WhiteSpaceRules readRules(const QStringList &sheets)
{
    WhiteSpaceRules rules;
    for (const QString &sheet : sheets)
        rules.addSheet(sheet);
    return rules;
}

bool declarationsKeepWhiteSpace(QStringView declarations)
{
    // Only the block's own declarations count here; answers from nested rules are left aside.
    return readDeclarations(declarations, 0, declarations.size(), 0).keeps;
}

bool declarationsMayBeInline(QStringView declarations)
{
    return readDeclarations(declarations, 0, declarations.size(), 0).inlines;
}

} // namespace pagewhitespace
