// A file that holds bytes (or UTF-16 units) not valid in its encoding beside real private-use characters
// (an icon font's glyphs): the editor keeps the places of the characters that stand for the bytes through
// every kind of edit, and Save writes a byte back only there. Every character typed, pasted or in a
// command's text is text, private-use or not; a command keeps the bytes it writes again; Undo and Redo give
// the bytes back.
//
// The property test edits random files in the editor itself and follows the same edits on a model of the
// text, one entry a character or a byte. BYTE_ESCAPES_TRIES sets the number of files (CI runs ten
// thousand; 100 000 by hand), BYTE_ESCAPES_FIRST_SEED the first seed (a failure prints its own).

#include "document/document_file.h"
#include "platform/byte_escapes.h"
#include "platform/source_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using DocumentFile::Encoding;

// One character of the text; bad: it stands for a byte (a UTF-8 byte, the last odd byte of UTF-16) or a
// UTF-16 unit that the file held.
struct Atom {
    char32_t c = 0;
    bool bad = false;
    bool operator==(const Atom &) const = default;
};
using Atoms = std::vector<Atom>;

QString textOf(const Atoms &atoms)
{
    QString text;
    for (const Atom &a : atoms)
        text += QString::fromUcs4(&a.c, 1);
    return text;
}

DocumentFile::EscapePlaces placesOf(const Atoms &atoms)
{
    DocumentFile::EscapePlaces places;
    qsizetype at = 0;
    for (const Atom &a : atoms) {
        if (a.bad)
            places.push_back(at);
        at += QChar::requiresSurrogates(a.c) ? 2 : 1;
    }
    return places;
}

bool isUtf16(Encoding e)
{
    return e != Encoding::Utf8 && e != Encoding::Utf8Bom;
}

void putUnit(QByteArray &out, char16_t u, Encoding e)
{
    const bool big = e == Encoding::Utf16BeBom || e == Encoding::Utf16Be;
    out.append(char(big ? u >> 8 : u & 0xFF));
    out.append(char(big ? u & 0xFF : u >> 8));
}

// The bytes of one atom: a character's own, or the byte or unit it stands for (raw).
QByteArray atomBytes(const Atom &a, Encoding e, bool raw)
{
    QByteArray out;
    if (raw && a.bad) {
        if (ByteEscapes::isUnitEscape(a.c))
            putUnit(out, char16_t(0xD800 + (a.c - ByteEscapes::kUnit)), e);
        else
            out.append(char(a.c - ByteEscapes::kByte));
        return out;
    }
    const QString s = QString::fromUcs4(&a.c, 1);
    if (!isUtf16(e))
        return s.toUtf8();
    for (const QChar u : s)
        putUnit(out, u.unicode(), e);
    return out;
}

QByteArray markOf(Encoding e)
{
    switch (e) {
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF";
    case Encoding::Utf16LeBom: return "\xFF\xFE";
    case Encoding::Utf16BeBom: return "\xFE\xFF";
    default: return {};
    }
}

// The file of atoms with every byte and unit as it was: the original bytes of everything untouched.
QByteArray fileOf(const Atoms &atoms, Encoding e)
{
    QByteArray out = markOf(e);
    for (const Atom &a : atoms)
        out += atomBytes(a, e, true);
    return out;
}

// Whether bytes (after the mark) are atoms in order, each bad one as its byte or, where those would join
// into another character, as text.
bool holdsAtoms(QByteArrayView bytes, const Atoms &atoms, Encoding e)
{
    std::vector<std::vector<char>> seen(atoms.size() + 1);
    const std::function<bool(size_t, qsizetype)> from = [&](size_t k, qsizetype at) {
        if (k == atoms.size())
            return at == bytes.size();
        std::vector<char> &memo = seen[k];
        if (memo.empty())
            memo.assign(size_t(bytes.size() + 1), 0);
        if (memo[size_t(at)])
            return false;
        memo[size_t(at)] = 1;
        for (const bool raw : {true, false}) {
            if (!raw && !atoms[k].bad)
                break;
            const QByteArray b = atomBytes(atoms[k], e, raw);
            if (bytes.sliced(at).startsWith(b) && from(k + 1, at + b.size()))
                return true;
        }
        return false;
    };
    return from(0, 0);
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return below(100) < percent; }

    Encoding encoding()
    {
        const Encoding all[] = {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16LeBom, Encoding::Utf16BeBom};
        return all[below(4)];
    }
    // A character of the text: markup, letters, characters of two to four bytes, and private-use characters
    // of both forms of the escapes, the same as the bad bytes below stand for.
    char32_t character()
    {
        static const char32_t all[] = {'a',     'b',    ' ',    '<',    'p',    '>',    '\n',    0xE9,    0x20AC,
                                       0x1F600, 0xEFA9, 0xEFC3, 0xEF80, 0xEFE2, 0xEF82, 0xF003D, 0xF0600, 0xF0400};
        return all[below(int(std::size(all)))];
    }
    Atom bad(Encoding e)
    {
        if (isUtf16(e)) {
            static const char16_t units[] = {0xD83D, 0xDE00, 0xDC00, 0xDBFF, 0xD800, 0xDC3D};
            return {ByteEscapes::kUnit + (units[below(int(std::size(units)))] - 0xD800), true};
        }
        // Lead bytes and continuation bytes, which may stand side by side.
        static const unsigned char bytes[] = {0xA9, 0xC3, 0x80, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0xFF};
        return {ByteEscapes::kByte + bytes[below(int(std::size(bytes)))], true};
    }
    QString text(int most)
    {
        QString s;
        for (int n = 1 + below(most); n > 0; --n) {
            const char32_t c = character();
            s += QString::fromUcs4(&c, 1);
        }
        return s;
    }
    // A place in n atoms from the first one that may change: at either end or anywhere.
    int place(int first, int n)
    {
        switch (below(3)) {
        case 0: return std::min(n, first + below(3));
        case 1: return std::max(first, n - below(3));
        default: return first + below(n - first + 1);
        }
    }

private:
    std::mt19937 m_rng;
};

Atoms atomsOfText(const QString &text)
{
    Atoms atoms;
    for (const char32_t c : text.toUcs4())
        atoms.push_back({c, false});
    return atoms;
}

// The file's atoms as the reading finds them (bytes side by side may read as one character).
Atoms readAtoms(const QByteArray &file, Encoding *e)
{
    DocumentFile::EscapePlaces places;
    const QString text = DocumentFile::decode(file, e, nullptr, &places);
    Atoms atoms;
    qsizetype at = 0;
    size_t k = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool bad = k < places.size() && places[k] == at;
        k += bad;
        atoms.push_back({c, bad});
        at += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return atoms;
}

qsizetype indexOf(const Atoms &atoms, int atom)
{
    qsizetype at = 0;
    for (int k = 0; k < atom; ++k)
        at += QChar::requiresSurrogates(atoms[size_t(k)].c) ? 2 : 1;
    return at;
}

unsigned envNumber(const char *name, unsigned otherwise)
{
    bool ok = false;
    const unsigned n = qEnvironmentVariable(name).toUInt(&ok);
    return ok && n > 0 ? n : otherwise;
}

// What Save wrote for atoms, last read from was.
void expectSaved(const DocumentFile::SavePlan &plan, const Atoms &atoms, Encoding e)
{
    ASSERT_EQ(plan.written, e);
    const QByteArray original = fileOf(atoms, e);
    DocumentFile::EscapePlaces readPlaces;
    const QString read = DocumentFile::decodeAs(plan.bytes, e, nullptr, &readPlaces);
    // Read again, the file is the text.
    ASSERT_EQ(read, textOf(atoms));
    DocumentFile::EscapePlaces originalPlaces;
    if (DocumentFile::decodeAs(original, e, nullptr, &originalPlaces) == textOf(atoms)
        && originalPlaces == placesOf(atoms)) {
        // Every character as it was or as typed, every byte where it stood.
        ASSERT_EQ(plan.bytes.toHex(' '), original.toHex(' '));
    } else {
        // Bytes that would join into a character: one of them is written as its character.
        ASSERT_TRUE(holdsAtoms(QByteArrayView(plan.bytes).sliced(markOf(e).size()), atoms, e))
            << plan.bytes.toHex(' ').toStdString();
    }
}

TEST(ByteEscapes, EveryEditKeepsTheBytesWhereTheyStandAndTheRestIsText)
{
    const unsigned tries = envNumber("BYTE_ESCAPES_TRIES", 10000);
    const unsigned first = envNumber("BYTE_ESCAPES_FIRST_SEED", 1);
    SourceEditor editor;
    for (unsigned seed = first; seed < first + tries; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator gen(seed);
        // A file: characters and bad bytes at random, read as the program reads it.
        Encoding e = gen.encoding();
        // Without a mark, the page declares UTF-8; the edits leave the declaration as it is.
        Atoms made = e == Encoding::Utf8 ? atomsOfText(QStringLiteral("<meta charset=utf-8>")) : Atoms();
        const int fixed = int(made.size());
        for (int n = 1 + gen.below(12); n > 0; --n)
            made.push_back(gen.chance(35) ? gen.bad(e) : Atom{gen.character(), false});
        QByteArray file = fileOf(made, e);
        if (isUtf16(e) && gen.chance(20))
            file.append(char(gen.below(256))); // a last odd byte
        const Encoding made16 = e;
        Atoms atoms = readAtoms(file, &e);
        ASSERT_EQ(e, made16);
        ASSERT_EQ(fileOf(atoms, e), file);
        editor.loadDocumentText(textOf(atoms), placesOf(atoms));
        DocumentFile::Reading was{file, e};

        std::vector<Atoms> undone, redone;
        for (int step = 1 + gen.below(8); step > 0; --step) {
            const int n = int(atoms.size());
            const int kind = gen.below(9);
            if (kind == 6 || kind == 7) {
                // Undo, Redo.
                std::vector<Atoms> &from = kind == 6 ? undone : redone;
                if (from.empty())
                    continue;
                (kind == 6 ? redone : undone).push_back(atoms);
                atoms = from.back();
                from.pop_back();
                kind == 6 ? editor.undo() : editor.redo();
            } else if (kind == 8) {
                // Save, then go on from what was written.
                const DocumentFile::SavePlan plan =
                    DocumentFile::planSave(editor.documentText(), editor.escapePlaces(), was);
                expectSaved(plan, atoms, e);
                if (HasFailure())
                    return;
                was = {plan.bytes, plan.written};
                continue;
            } else {
                Atoms next = atoms;
                bool changed = true; // a step of Undo
                editor.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
                if (kind <= 2) {
                    // Typed at the caret, pasted over a selection, a selection deleted: text.
                    const int a = gen.place(fixed, n);
                    const int b = kind == 0 ? a : std::min(n, a + gen.below(4));
                    const QString s = kind == 2 ? QString() : gen.text(3);
                    editor.setSelectionByIndex(int(indexOf(atoms, a)), int(indexOf(atoms, b)));
                    editor.replaceSelectedText(s);
                    changed = a != b || !s.isEmpty();
                    next.erase(next.begin() + a, next.begin() + b);
                    const Atoms inserted = atomsOfText(s);
                    next.insert(next.begin() + a, inserted.begin(), inserted.end());
                } else if (kind == 3) {
                    // A command that re-indents: white space in and out, every other character kept.
                    next.assign(atoms.begin(), atoms.begin() + fixed);
                    for (int k = fixed; k < n; ++k) {
                        const Atom &atom = atoms[size_t(k)];
                        if (gen.chance(15))
                            next.push_back({' ', false});
                        if (!(atom.c == ' ' && gen.chance(50)))
                            next.push_back(atom);
                    }
                    if (gen.chance(50))
                        next.push_back({'\n', false});
                    editor.replaceDocumentText(textOf(next));
                    changed = textOf(next) != textOf(atoms);
                } else {
                    // Replace All of a letter with text of its own (no private-use character: one would stand
                    // for nothing the command took out).
                    const QChar letter = gen.chance(50) ? QLatin1Char('b') : QLatin1Char('p');
                    const QString with = gen.chance(30) ? QString() : QStringLiteral("a\u00E9").left(1 + gen.below(2));
                    std::vector<SourceEditor::Replacement> parts;
                    next.clear();
                    for (int k = 0; k < n; ++k) {
                        if (!atoms[size_t(k)].bad && atoms[size_t(k)].c == letter.unicode()) {
                            const int at = int(indexOf(atoms, k));
                            parts.push_back({at, at + 1, with});
                            const Atoms w = atomsOfText(with);
                            next.insert(next.end(), w.begin(), w.end());
                        } else {
                            next.push_back(atoms[size_t(k)]);
                        }
                    }
                    editor.replaceRanges(parts);
                    changed = !parts.empty();
                }
                editor.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
                if (!changed)
                    continue;
                undone.push_back(atoms);
                redone.clear();
                atoms = std::move(next);
            }
            ASSERT_EQ(editor.documentText(), textOf(atoms)) << "after edit kind " << kind;
            ASSERT_EQ(editor.escapePlaces(), placesOf(atoms)) << "after edit kind " << kind;
        }
        const DocumentFile::SavePlan plan = DocumentFile::planSave(editor.documentText(), editor.escapePlaces(), was);
        expectSaved(plan, atoms, e);
        if (HasFailure())
            return;
    }
}

} // namespace
