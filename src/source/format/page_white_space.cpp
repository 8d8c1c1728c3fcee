#include "source/format/page_white_space.h"

namespace pagewhitespace {

namespace {

bool isCssSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The sheet without its comments, each comment one space.
QString withoutComments(QStringView css)
{
    if (!css.contains(u"/*"))
        return css.toString();
    QString out;
    out.reserve(css.size());
    qsizetype i = 0, copied = 0;
    const qsizetype n = css.size();
    while (i < n) {
        const QChar c = css[i];
        if (c == u'"' || c == u'\'') {
            ++i;
            while (i < n && css[i] != c && css[i] != u'\n') {
                if (css[i] == u'\\')
                    ++i;
                ++i;
            }
            i = std::min(n, i + 1);
        } else if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            out.append(css.sliced(copied, i - copied));
            const qsizetype end = css.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            out.append(u' ');
            copied = i;
        } else {
            ++i;
        }
    }
    out.append(css.sliced(copied, n - copied));
    return out;
}

// The position of the character that closes the block or group opened just before from (braces, brackets and
// parentheses counted, strings skipped), or the end of the text.
qsizetype closingOf(QStringView s, qsizetype from, QChar close)
{
    int depth = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            ++i;
            while (i < s.size() && s[i] != c && s[i] != u'\n') {
                if (s[i] == u'\\')
                    ++i;
                ++i;
            }
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'{' || c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u')' || c == u']') {
            if (depth == 0 && c == close)
                return i;
            if (depth > 0)
                --depth;
        }
    }
    return s.size();
}

// Calls f(property, value) for each declaration; a nested rule counts as a declaration of no known property
// with its block as value.
template <typename F> void forEachDeclaration(QStringView block, F f)
{
    qsizetype i = 0;
    while (i < block.size()) {
        qsizetype end = i;
        int depth = 0;
        while (end < block.size()) {
            const QChar c = block[end];
            if (c == u'"' || c == u'\'') {
                ++end;
                while (end < block.size() && block[end] != c && block[end] != u'\n') {
                    if (block[end] == u'\\')
                        ++end;
                    ++end;
                }
            } else if (c == u'\\') {
                ++end;
            } else if (c == u'(' || c == u'[' || c == u'{') {
                ++depth;
            } else if (c == u')' || c == u']' || c == u'}') {
                depth = std::max(0, depth - 1);
            } else if (c == u';' && depth == 0) {
                break;
            }
            ++end;
        }
        const QStringView decl = block.sliced(i, std::min(end, block.size()) - i).trimmed();
        const qsizetype colon = decl.indexOf(u':');
        if (colon > 0) {
            // Only the properties read here are copied out.
            const QStringView property = decl.first(colon).trimmed();
            const bool read = property.startsWith(u"white-space", Qt::CaseInsensitive)
                || property.compare(u"display", Qt::CaseInsensitive) == 0;
            const bool holdsBlock = decl.contains(u'{');
            if (read || holdsBlock)
                f(read ? property.toString().toLower() : QString(),
                  read ? decl.sliced(colon + 1).trimmed().toString().toLower() : QString(), holdsBlock);
        }
        i = end + 1;
    }
}

bool fromVariable(const QString &value)
{
    return value.contains(QLatin1String("var(")) || value.contains(QLatin1String("env("))
        || value.contains(QLatin1String("attr("));
}

bool keepsWhiteSpace(const QString &property, const QString &value)
{
    if (!property.startsWith(QLatin1String("white-space")))
        return false;
    return value.contains(QLatin1String("pre")) || value.contains(QLatin1String("break-spaces")) || fromVariable(value);
}

bool makesInline(const QString &property, const QString &value)
{
    if (property != QLatin1String("display"))
        return false;
    if (fromVariable(value))
        return true;
    for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
        if (word == QLatin1String("inline") || word == QLatin1String("contents")
            || word.startsWith(QLatin1String("ruby")) || word == QLatin1String("run-in")
            || word.startsWith(QLatin1String("-")))
            return true;
    }
    return false;
}

// Adds the subjects of a selector list to the selection.
void addSelectors(QStringView selectors, ElementSelection &to)
{
    // The selectors of the list, split at commas outside brackets and parentheses.
    qsizetype from = 0;
    int depth = 0;
    for (qsizetype i = 0; i <= selectors.size(); ++i) {
        const QChar c = i < selectors.size() ? selectors[i] : QChar(u',');
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++depth;
        else if (c == u')' || c == u']')
            depth = std::max(0, depth - 1);
        if (c != u',' || depth > 0)
            continue;
        const QStringView selector = selectors.sliced(from, i - from).trimmed();
        from = i + 1;
        if (selector.isEmpty())
            continue;
        if (selector.contains(u'\\') || selector.contains(u'&')) {
            to.all = true;
            continue;
        }
        // The subject: after the last combinator outside brackets and parentheses.
        qsizetype start = 0;
        int d = 0;
        for (qsizetype k = 0; k < selector.size(); ++k) {
            const QChar s = selector[k];
            if (s == u'(' || s == u'[')
                ++d;
            else if (s == u')' || s == u']')
                d = std::max(0, d - 1);
            else if (d == 0 && (isCssSpace(s) || s == u'>' || s == u'+' || s == u'~'))
                start = k + 1;
        }
        const QStringView subject = selector.sliced(start);
        // Generated content and the like: its white space is not the element's.
        const QString lower = subject.toString().toLower();
        if (lower.contains(QLatin1String("::")) || lower.contains(QLatin1String(":before"))
            || lower.contains(QLatin1String(":after")) || lower.contains(QLatin1String(":first-l")))
            continue;
        QString type, cls, id;
        d = 0;
        for (qsizetype k = 0; k < subject.size();) {
            const QChar s = subject[k];
            if (s == u'(' || s == u'[') {
                k = closingOf(subject, k + 1, s == u'(' ? QChar(u')') : QChar(u']')) + 1;
                continue;
            }
            qsizetype e = k + 1;
            while (e < subject.size()
                   && (subject[e].isLetterOrNumber() || subject[e] == u'-' || subject[e] == u'_'
                       || subject[e].unicode() >= 0x80))
                ++e;
            const QString word = lower.sliced(k + (s == u'.' || s == u'#' || s == u':' ? 1 : 0),
                                              e - k - (s == u'.' || s == u'#' || s == u':' ? 1 : 0));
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

void readBlock(QStringView css, WhiteSpaceRules &rules)
{
    qsizetype i = 0;
    while (i < css.size()) {
        while (i < css.size() && (isCssSpace(css[i]) || css[i] == u';' || css[i] == u'}'))
            ++i;
        if (i >= css.size())
            break;
        // The prelude: up to the block's "{" or, for a statement at-rule, its ";".
        qsizetype p = i;
        int depth = 0;
        while (p < css.size()) {
            const QChar c = css[p];
            if (c == u'"' || c == u'\'') {
                ++p;
                while (p < css.size() && css[p] != c && css[p] != u'\n') {
                    if (css[p] == u'\\')
                        ++p;
                    ++p;
                }
            } else if (c == u'\\') {
                ++p;
            } else if (c == u'(' || c == u'[') {
                ++depth;
            } else if (c == u')' || c == u']') {
                depth = std::max(0, depth - 1);
            } else if (depth == 0 && (c == u'{' || (c == u';' && css[i] == u'@'))) {
                break;
            }
            ++p;
        }
        if (p >= css.size())
            break;
        const QStringView prelude = css.sliced(i, p - i).trimmed();
        if (css[p] == u';') {
            i = p + 1;
            continue;
        }
        const qsizetype close = closingOf(css, p + 1, u'}');
        const QStringView block = css.sliced(p + 1, close - p - 1);
        i = close + 1;
        if (prelude.startsWith(u'@')) {
            const QString name = prelude.sliced(1).toString().toLower();
            if (name.startsWith(QLatin1String("media")) || name.startsWith(QLatin1String("supports"))
                || name.startsWith(QLatin1String("layer")) || name.startsWith(QLatin1String("container"))
                || name.startsWith(QLatin1String("document")) || name.startsWith(QLatin1String("-moz-document"))
                || name.startsWith(QLatin1String("scope")))
                readBlock(block, rules);
            continue;
        }
        bool keeps = false, inlines = false, nested = false;
        forEachDeclaration(block, [&](const QString &property, const QString &value, bool holdsBlock) {
            keeps = keeps || keepsWhiteSpace(property, value);
            inlines = inlines || makesInline(property, value);
            nested = nested || holdsBlock;
        });
        if (nested) {
            // Nested rules: their selectors are relative to this one's; any of them may reach anything.
            WhiteSpaceRules inner;
            readBlock(block, inner);
            keeps = keeps || !inner.keepsWhiteSpace.isEmpty();
            inlines = inlines || !inner.mayBeInline.isEmpty();
            if (!inner.keepsWhiteSpace.isEmpty())
                rules.keepsWhiteSpace.all = true;
            if (!inner.mayBeInline.isEmpty())
                rules.mayBeInline.all = true;
        }
        if (keeps)
            addSelectors(prelude, rules.keepsWhiteSpace);
        if (inlines)
            addSelectors(prelude, rules.mayBeInline);
    }
}

} // namespace

void WhiteSpaceRules::addSheet(QStringView css)
{
    const QString text = withoutComments(css);
    readBlock(text, *this);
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
    bool keeps = false;
    forEachDeclaration(withoutComments(declarations),
                       [&](const QString &p, const QString &v, bool) { keeps = keeps || keepsWhiteSpace(p, v); });
    return keeps;
}

bool declarationsMayBeInline(QStringView declarations)
{
    bool inlines = false;
    forEachDeclaration(withoutComments(declarations),
                       [&](const QString &p, const QString &v, bool) { inlines = inlines || makesInline(p, v); });
    return inlines;
}

} // namespace pagewhitespace
