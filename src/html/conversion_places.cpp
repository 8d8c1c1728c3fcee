// The places of a page's start tags, matched between the original and the converted text, and what moved
// between the two drawings of the page.
#include "html/conversion_places.h"

#include "markup/html_tokens.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

SourcePlaces sourcePlaces(const QString &page)
{
    SourcePlaces places;
    markup::HtmlTokenizer tokenizer(page);
    markup::HtmlToken t;
    while (tokenizer.next(t)) {
        if (t.kind != markup::HtmlToken::Kind::StartTag)
            continue;
        places.starts.push_back(t.start);
        places.names << markup::tagName(page, t);
    }
    return places;
}

QString markedPage(const QString &page, const SourcePlaces &places)
{
    QString out;
    out.reserve(page.size() + qsizetype(places.starts.size()) * 28);
    qsizetype from = 0;
    for (size_t k = 0; k < places.starts.size(); ++k) {
        // After "<" and the name, which is what the name's length in the list says.
        const qsizetype at = places.starts[k] + 1 + places.names[qsizetype(k)].size();
        out += QStringView(page).sliced(from, at - from);
        out += QStringLiteral(" %1=\"%2\"").arg(kPlaceAttribute).arg(k);
        from = at;
    }
    out += QStringView(page).sliced(from);
    return out;
}

namespace {

// The name an element goes by whether or not the conversion renamed it: the old presentational names and
// the ones they become.
QString matchingName(const QString &name)
{
    static const QHash<QString, QString> kSameElement = {
        {QStringLiteral("b"), QStringLiteral("strong")},   {QStringLiteral("i"), QStringLiteral("em")},
        {QStringLiteral("tt"), QStringLiteral("code")},    {QStringLiteral("strike"), QStringLiteral("del")},
        {QStringLiteral("s"), QStringLiteral("del")},      {QStringLiteral("u"), QStringLiteral("span")},
        {QStringLiteral("big"), QStringLiteral("span")},   {QStringLiteral("font"), QStringLiteral("span")},
        {QStringLiteral("center"), QStringLiteral("div")},
    };
    return kSameElement.value(name, name);
}

std::vector<int> matchingKeys(const QStringList &names, QHash<QString, int> &keys)
{
    std::vector<int> out;
    out.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const QString key = matchingName(name);
        auto it = keys.constFind(key);
        if (it == keys.constEnd())
            it = keys.insert(key, int(keys.size()));
        out.push_back(it.value());
    }
    return out;
}

} // namespace

namespace {

// The longest common subsequence of a and b (Myers' difference of two sequences), as the matched pairs
// added to match; false, with nothing added, when they differ in more than maxEdits tags.
bool matchCommon(const std::vector<int> &a, const std::vector<int> &b, size_t offA, size_t offB, size_t maxEdits,
                 std::vector<int> &match)
{
    const int n = int(a.size()), m = int(b.size());
    const int most = int(std::min(size_t(n + m), maxEdits));
    const int off = most + 1;
    std::vector<int> v(size_t(2 * most + 3), 0);
    std::vector<std::vector<int>> trace; // v over -d..d after each step d
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[size_t(off + k - 1)] < v[size_t(off + k + 1)]))
                ? v[size_t(off + k + 1)]
                : v[size_t(off + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            v[size_t(off + k)] = x;
            if (x >= n && y >= m)
                found = d;
        }
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    }
    if (found < 0)
        return false;
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int> &before = trace[size_t(d - 1)]; // k' at before[k' + d - 1]
        const int k = x - y;
        const bool down = k == -d || (k != d && before[size_t(k - 1 + d - 1)] < before[size_t(k + 1 + d - 1)]);
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = before[size_t(previousK + d - 1)];
        const int previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            --x;
            --y;
            match[offA + size_t(x)] = int(offB) + y;
        }
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        match[offA + size_t(x)] = int(offB) + y;
    }
    return true;
}

// For each key of a, the index of the key of b it matches (-1 for none): the most keys matched in order,
// the common start and end at once; lists that differ in more than mostEdits keys are matched at their
// two ends only.
std::vector<int> matchInOrder(const std::vector<int> &a, const std::vector<int> &b, size_t mostEdits)
{
    std::vector<int> match(a.size(), -1);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        match[head] = int(head);
        ++head;
    }
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        match[a.size() - 1 - tail] = int(b.size() - 1 - tail);
        ++tail;
    }
    const std::vector<int> middleA(a.begin() + qsizetype(head), a.end() - qsizetype(tail));
    const std::vector<int> middleB(b.begin() + qsizetype(head), b.end() - qsizetype(tail));
    matchCommon(middleA, middleB, head, head, mostEdits, match);
    return match;
}

} // namespace

std::vector<int> matchPlaces(const SourcePlaces &original, const SourcePlaces &converted)
{
    // The conversion keeps the order of the elements: it renames some, adds a few (in the head) and may drop
    // some. Equal names (old and new alike) match.
    QHash<QString, int> keys;
    return matchInOrder(matchingKeys(original.names, keys), matchingKeys(converted.names, keys), 2000);
}

std::optional<DrawnPage> drawnPageFromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    DrawnPage page;
    const QJsonObject answer = document.object();
    for (const QJsonValue &paint : answer.value(QLatin1String("paints")).toArray())
        page.paints.push_back(paint.toString().split(u'\n'));
    const QJsonArray elements = answer.value(QLatin1String("elements")).toArray();
    page.elements.reserve(size_t(elements.size()));
    for (const QJsonValue &value : elements) {
        const QJsonArray row = value.toArray();
        if (row.size() != 9)
            return std::nullopt;
        DrawnElement e;
        e.place = row[0].toInt(-1);
        e.box = QRectF(row[1].toDouble(), row[2].toDouble(), row[3].toDouble(), row[4].toDouble());
        e.parent = row[5].toInt(-1);
        e.paint = row[6].toInt(-1);
        e.drawsBox = row[7].toBool();
        e.order = row[8].toInt();
        const int here = int(page.elements.size());
        if (e.place < 0 || e.parent >= here || e.paint < 0 || size_t(e.paint) >= page.paints.size())
            return std::nullopt;
        page.elements.push_back(e);
    }
    const QJsonArray texts = answer.value(QLatin1String("texts")).toArray();
    page.texts.reserve(size_t(texts.size()));
    for (const QJsonValue &value : texts) {
        const QJsonArray row = value.toArray();
        if (row.size() != 8)
            return std::nullopt;
        DrawnText t;
        t.holder = row[0].toInt(-1);
        t.box = QRectF(row[1].toDouble(), row[2].toDouble(), row[3].toDouble(), row[4].toDouble());
        t.key = int(qint64(row[5].toDouble()));
        t.order = row[6].toInt();
        t.paint = row[7].toInt(-1);
        if (t.holder >= int(page.elements.size()) || t.paint < 0 || size_t(t.paint) >= page.paints.size())
            return std::nullopt;
        page.texts.push_back(t);
    }
    return page;
}

namespace {

// Less than this many CSS pixels is no move: the engine places boxes in fractions of a pixel.
constexpr double kTolerance = 0.5;

struct Shift {
    double x = 0, y = 0;
    Shift operator+(Shift o) const { return {x + o.x, y + o.y}; }
    Shift operator-(Shift o) const { return {x - o.x, y - o.y}; }
    double size() const { return std::max(std::abs(x), std::abs(y)); }
};

// The paints' properties (element-boxes.js) that show on text, and those that show on a drawn box.
constexpr int kTextPaint[] = {0, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kBoxPaint[] = {1, 2, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18};

// Something the engine draws: a text, or an element's box where it draws one (a border, a background, an
// image), before and after the conversion, with what it is painted with.
struct Drawn {
    int element; // in the converted page: the element, or the text's holder (-1 for none)
    bool text;
    QRectF before, after;
    const QStringList *paintBefore, *paintAfter;
    int order; // in the converted page

    Shift moved() const { return {after.x() - before.x(), after.y() - before.y()}; }
    Shift grew() const { return {after.width() - before.width(), after.height() - before.height()}; }
};

// For each of the converted page's elements, the original's element of its place and occurrence (the parser
// makes several elements of one tag it copies); -1 for none.
std::vector<int> originalElements(const DrawnPage &before, const DrawnPage &after,
                                  const std::vector<int> &convertedOfOriginal)
{
    std::vector<int> originalPlace;
    for (size_t p = 0; p < convertedOfOriginal.size(); ++p) {
        const int q = convertedOfOriginal[p];
        if (q < 0)
            continue;
        if (size_t(q) >= originalPlace.size())
            originalPlace.resize(size_t(q) + 1, -1);
        originalPlace[size_t(q)] = int(p);
    }
    QHash<int, std::vector<int>> drawnOf;
    for (size_t k = 0; k < before.elements.size(); ++k)
        drawnOf[before.elements[k].place].push_back(int(k));
    QHash<int, size_t> seen;
    std::vector<int> original(after.elements.size(), -1);
    for (size_t k = 0; k < after.elements.size(); ++k) {
        const int q = after.elements[k].place;
        const size_t occurrence = seen[q]++;
        const int p = size_t(q) < originalPlace.size() ? originalPlace[size_t(q)] : -1;
        const auto of = drawnOf.constFind(p);
        if (p >= 0 && of != drawnOf.constEnd() && occurrence < of->size())
            original[k] = (*of)[occurrence];
    }
    return original;
}

// What the two pages draw, in the converted page's order: the boxes of the elements it has of the
// original's, and the texts of both, matched by their words in order.
std::vector<Drawn> drawnOfBoth(const DrawnPage &before, const DrawnPage &after,
                               const std::vector<int> &convertedOfOriginal)
{
    const auto paintOf = [](const DrawnPage &page, int element) {
        return &page.paints[size_t(page.elements[size_t(element)].paint)];
    };
    std::vector<Drawn> drawn;
    const std::vector<int> original = originalElements(before, after, convertedOfOriginal);
    for (size_t k = 0; k < after.elements.size(); ++k) {
        if (original[k] < 0)
            continue;
        const DrawnElement &a = after.elements[k], &b = before.elements[size_t(original[k])];
        if (a.drawsBox || b.drawsBox)
            drawn.push_back(
                {int(k), false, b.box, a.box, paintOf(before, original[k]), paintOf(after, int(k)), a.order});
    }
    std::vector<int> keysBefore, keysAfter;
    for (const DrawnText &t : before.texts)
        keysBefore.push_back(t.key);
    for (const DrawnText &t : after.texts)
        keysAfter.push_back(t.key);
    const std::vector<int> textOf = matchInOrder(keysBefore, keysAfter, 20000);
    for (size_t k = 0; k < before.texts.size(); ++k) {
        if (textOf[k] < 0)
            continue;
        const DrawnText &b = before.texts[k], &a = after.texts[size_t(textOf[k])];
        drawn.push_back(
            {a.holder, true, b.box, a.box, &before.paints[size_t(b.paint)], &after.paints[size_t(a.paint)], a.order});
    }
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn &x, const Drawn &y) { return x.order < y.order; });
    return drawn;
}

// How far the drawn thing at n moved, where the things drawn before it do not explain it, or how much it
// grew, or 0 when only its paint changed; nothing when it is drawn as it was, or as what came before it moved.
// It stands where it stood, or moved as the thing drawn before it did (or past that one's grown edge), or
// as the box it is drawn in did (or with the middle or end of that box's new width); it grew as the last
// thing of its kind (text, box) before it did (cells of a row, blocks of a narrower page); it is painted
// otherwise as that one was (the text of a part whose colour changed).
std::optional<double> movedOnItsOwn(const std::vector<Drawn> &drawn, size_t n, int lastOfItsKind,
                                    const std::vector<int> &boxOf, const DrawnPage &after)
{
    const Drawn &d = drawn[n];
    const Drawn *previous = n > 0 ? &drawn[n - 1] : nullptr;
    const Drawn *like = lastOfItsKind >= 0 ? &drawn[size_t(lastOfItsKind)] : nullptr;
    std::vector<Shift> explanations{{0, 0}};
    if (previous) {
        for (const double fx : {0.0, 1.0})
            for (const double fy : {0.0, 1.0})
                explanations.push_back(previous->moved() + Shift{fx * previous->grew().x, fy * previous->grew().y});
    }
    // The nearest box drawn round it: its holder's, for a text, else an element's that holds it.
    for (int e = d.text || d.element < 0 ? d.element : after.elements[size_t(d.element)].parent; e >= 0;
         e = after.elements[size_t(e)].parent) {
        const int box = boxOf[size_t(e)];
        if (box < 0 || drawn[size_t(box)].order >= d.order)
            continue;
        for (const double fx : {0.0, 0.5, 1.0})
            explanations.push_back(drawn[size_t(box)].moved() + Shift{fx * drawn[size_t(box)].grew().x, 0});
        break;
    }
    double far = 0;
    bool counted = false;
    if (d.before.isNull() != d.after.isNull()) {
        const QRectF &only = d.before.isNull() ? d.after : d.before;
        far = std::max(only.width(), only.height());
        counted = true;
    } else {
        double off = d.moved().size();
        for (const Shift &e : explanations)
            off = std::min(off, (d.moved() - e).size());
        if (off > kTolerance) {
            far = d.moved().size();
            counted = true;
        }
        const double grew = like ? (d.grew() - like->grew()).size() : d.grew().size();
        if (d.grew().size() > kTolerance && grew > kTolerance) {
            far = std::max(far, d.grew().size());
            counted = true;
        }
    }
    if (!counted) {
        for (const int p : d.text ? std::vector<int>(std::begin(kTextPaint), std::end(kTextPaint))
                                  : std::vector<int>(std::begin(kBoxPaint), std::end(kBoxPaint))) {
            const QString &was = d.paintBefore->value(p), &is = d.paintAfter->value(p);
            if (was == is)
                continue;
            if (!like || like->paintBefore->value(p) != was || like->paintAfter->value(p) != is) {
                counted = true;
                break;
            }
        }
    }
    return counted ? std::optional<double>(far) : std::nullopt;
}

} // namespace

std::vector<MovedPlace> movedPlaces(const DrawnPage &before, const DrawnPage &after,
                                    const std::vector<int> &convertedOfOriginal, const QString &converted,
                                    const SourcePlaces &convertedPlaces)
{
    const std::vector<Drawn> drawn = drawnOfBoth(before, after, convertedOfOriginal);
    std::vector<int> boxOf(after.elements.size(), -1); // each element's drawn box, where it draws one
    for (size_t n = 0; n < drawn.size(); ++n)
        if (!drawn[n].text)
            boxOf[size_t(drawn[n].element)] = int(n);
    std::vector<qsizetype> lineStarts{0};
    for (qsizetype k = converted.indexOf(u'\n'); k >= 0; k = converted.indexOf(u'\n', k + 1))
        lineStarts.push_back(k + 1);
    std::map<int, int> farthest; // by line: the farthest move there
    int lastText = -1, lastBox = -1;
    for (size_t n = 0; n < drawn.size(); ++n) {
        int &lastOfItsKind = drawn[n].text ? lastText : lastBox;
        const std::optional<double> far = movedOnItsOwn(drawn, n, lastOfItsKind, boxOf, after);
        lastOfItsKind = int(n);
        if (!far)
            continue;
        const int place = drawn[n].element >= 0 ? after.elements[size_t(drawn[n].element)].place : -1;
        const qsizetype at =
            place >= 0 && size_t(place) < convertedPlaces.starts.size() ? convertedPlaces.starts[size_t(place)] : 0;
        const int line = int(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin());
        const int distance = *far > kTolerance ? std::max(1, int(std::lround(*far))) : 0;
        farthest[line] = std::max(farthest[line], distance);
    }
    std::vector<MovedPlace> places;
    for (const auto &[line, distance] : farthest)
        places.push_back({line, distance});
    return places;
}

QString measuredFirstLine(const ConversionMeasurement &m)
{
    if (m.notMeasured)
        return QStringLiteral("This page was not measured in this program's engine: ") + *m.notMeasured + u'.';
    if (m.moved.empty())
        return QStringLiteral("This page draws the same in this program's engine.");
    constexpr size_t kNamed = 5;
    QStringList named;
    for (size_t k = 0; k < std::min(kNamed, m.moved.size()); ++k) {
        const MovedPlace &p = m.moved[k];
        named << (p.distance > 0 ? QStringLiteral("line %1 by %2 px").arg(p.line).arg(p.distance)
                                 : QStringLiteral("line %1 painted otherwise").arg(p.line));
    }
    QString list;
    if (m.moved.size() > kNamed) {
        list = named.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(m.moved.size() - kNamed);
    } else {
        const QString last = named.takeLast();
        list = named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    return QStringLiteral("%1 %2 moved when drawn in this program's engine: ")
               .arg(m.moved.size())
               .arg(m.moved.size() == 1 ? QStringLiteral("place") : QStringLiteral("places"))
        + list + u'.';
}
