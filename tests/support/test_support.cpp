/*
 * Stands in for the user in tests: scripted answers replace modal dialogs, and further helpers
 * read and write files, list child processes and drive widgets. The prompt overrides that need a
 * reply pass a kind, a text and a request to answer(), then turn the QVariant it gives into their
 * own return type. Clipboard and progress calls bypass it and work on public fields instead. A
 * test queues its expectations before the code under test runs, and ScopedPrompts checks at its
 * end that none is left over. Helpers that depend on the event loop wait through waitUntil.
 */
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace testsupport {

ScriptedPrompts &ScriptedPrompts::expect(const QString &kind, const QVariant &answer)
{
    m_expected.append({kind, answer});
    return *this;
}

// The first entry of a kind wins in answer(), so allowing the same kind again with another answer
// changes nothing.
ScriptedPrompts &ScriptedPrompts::allow(const QString &kind, const QVariant &answer)
{
    m_allowed.append({kind, answer});
    return *this;
}

QStringList ScriptedPrompts::shownKinds() const
{
    QStringList kinds;
    for (const Shown &s : m_shown)
        kinds << s.kind;
    return kinds;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Shown &s : m_shown)
        if (s.kind == QLatin1String("message"))
            texts << s.text;
    return texts;
}

QVariant ScriptedPrompts::answer(const QString &kind, const QString &text, const QVariant &request, bool *ok)
{
    // Recorded before any matching, so shown() also holds the prompts that fail the test.
    m_shown.append({kind, text, request});
    *ok = true;
    // Only the head of the queue is compared. With "question" then "message" expected, a "message"
    // coming first does not match; unless that kind is allowed, it fails the test and both
    // expectations stay queued. An expectation at the head goes before an allowed answer of the
    // same kind and is used up.
    if (!m_expected.isEmpty() && m_expected.first().kind == kind)
        return m_expected.takeFirst().answer;
    for (const Expectation &a : m_allowed)
        if (a.kind == kind)
            return a.answer;
    *ok = false;
    ADD_FAILURE() << "Unexpected prompt: " << kind.toStdString() << ": " << text.toStdString()
                  << (m_expected.isEmpty() ? std::string()
                                           : " (expected " + m_expected.first().kind.toStdString() + ")");
    return {};
}

void ScriptedPrompts::message(const QString &text)
{
    bool ok;
    answer(QStringLiteral("message"), text, {}, &ok);
}

bool ScriptedPrompts::question(const QString &text)
{
    bool ok;
    const QVariant a = answer(QStringLiteral("question"), text, {}, &ok);
    return ok && a.toBool();
}

Prompts::SaveAnswer ScriptedPrompts::savePrompt(const QString &text, const QString &explanation)
{
    bool ok;
    const QString a = answer(QStringLiteral("savePrompt"), text, explanation, &ok).toString();
    if (a == QLatin1String("Save"))
        return SaveAnswer::Save;
    if (a == QLatin1String("DontSave"))
        return SaveAnswer::DontSave;
    // An unexpected prompt gives an invalid variant, whose text is empty, so it ends here as well.
    return SaveAnswer::Cancel;
}

int ScriptedPrompts::choice(const QString &text, const QStringList &buttons)
{
    bool ok;
    const qsizetype i = buttons.indexOf(answer(QStringLiteral("choice"), text, buttons, &ok).toString());
    // With the buttons Yes, No, Cancel, the answer "No" gives 1; "Maybe" is not found (-1) and
    // gives 2, the last one. Testing ok keeps the empty text of an unexpected prompt from matching
    // a button without a caption.
    return ok && i >= 0 ? int(i) : int(buttons.size() - 1);
}

QString ScriptedPrompts::openFileName(const QString &title, const QString &filter, const QString &folder)
{
    bool ok;
    return answer(QStringLiteral("openFile"), title, QStringList{filter, folder}, &ok).toString();
}

QString ScriptedPrompts::saveFileName(const QString &title, const QString &filter, const QString &suggestedPath)
{
    bool ok;
    return answer(QStringLiteral("saveFile"), title, QStringList{filter, suggestedPath}, &ok).toString();
}

std::optional<QColor> ScriptedPrompts::chooseColor(const QColor &initial, const QString &title)
{
    bool ok;
    const QVariant a = answer(QStringLiteral("color"), title, initial, &ok);
    const QColor c = a.value<QColor>();
    // An expectation scripted without an answer holds no colour, which counts as cancelling.
    if (!ok || !c.isValid())
        return std::nullopt;
    return c;
}

bool ScriptedPrompts::printDialog(QPrinter *printer)
{
    bool ok;
    const QVariant a = answer(QStringLiteral("print"), QString(), {}, &ok);
    if (!ok)
        return false;
    // The type is tested before toBool() because a path would also convert to true, and the
    // printer would then never be pointed at the file.
    if (a.typeId() == QMetaType::QString) {
        // Printing to a file: the job runs as on a printer and writes a PDF there.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(a.toString());
        return true;
    }
    return a.toBool();
}

bool ScriptedPrompts::openUrl(const QString &url)
{
    bool ok;
    const QVariant a = answer(QStringLiteral("openUrl"), url, {}, &ok);
    // An expectation without an answer means the address opened; only an explicit answer that
    // converts to false reports a refusal.
    return ok && (a.isValid() ? a.toBool() : true);
}

bool ScriptedPrompts::setClipboardText(const QString &text)
{
    if (clipboardRefuses)
        return false;
    clipboard = text;
    return true;
}

QString ScriptedPrompts::clipboardText()
{
    return clipboard;
}

void ScriptedPrompts::beep()
{
    bool ok;
    answer(QStringLiteral("beep"), QString(), {}, &ok);
}

namespace {
class ScriptedProgress : public ProgressPrompt {
public:
    // Takes its own copy of the callback, so setting onProgress later affects only progress shown
    // after that.
    ScriptedProgress(QString text, std::function<bool(const QString &)> onPoll)
        : m_text(std::move(text)), m_onPoll(std::move(onPoll))
    {
    }
    bool cancelRequested() override { return m_onPoll && m_onPoll(m_text); }

private:
    QString m_text;
    std::function<bool(const QString &)> m_onPoll;
};
} // namespace

std::unique_ptr<ProgressPrompt> ScriptedPrompts::progress(const QString &text)
{
    progressShown << text;
    return std::make_unique<ScriptedProgress>(text, onProgress);
}

void ScriptedPrompts::pageAlert(const QString &text)
{
    bool ok;
    answer(QStringLiteral("pageAlert"), text, {}, &ok);
}

bool ScriptedPrompts::pageConfirm(const QString &text)
{
    bool ok;
    return answer(QStringLiteral("pageConfirm"), text, {}, &ok).toBool();
}

std::optional<QString> ScriptedPrompts::pagePrompt(const QString &text, const QString &defaultValue)
{
    bool ok;
    const QVariant a = answer(QStringLiteral("pagePrompt"), text, defaultValue, &ok);
    // An expected prompt without an answer is a cancel, while one answered with an empty string is
    // an accepted empty text.
    if (!ok || !a.isValid())
        return std::nullopt;
    return a.toString();
}

QStringList ScriptedPrompts::pageChooseFiles(bool multiple, const QStringList &oldFiles)
{
    bool ok;
    return answer(QStringLiteral("pageChooseFiles"), QString(), QVariantList{multiple, oldFiles}, &ok).toStringList();
}

QVariant ScriptedPrompts::runDialog(const QString &kind, const QVariant &request)
{
    bool ok;
    return answer(kind, QString(), request, &ok);
}

ScriptedPrompts &installStrictPrompts()
{
    auto p = std::make_unique<ScriptedPrompts>();
    // Taken before the move, which leaves p empty. The installed service is owned elsewhere, so
    // the returned reference must not outlive it.
    ScriptedPrompts *raw = p.get();
    Prompts::install(std::move(p));
    return *raw;
}

ScopedPrompts::ScopedPrompts() : m_prompts(&installStrictPrompts()) {}

ScopedPrompts::~ScopedPrompts()
{
    // Has to come before the fresh install, which replaces the service m_prompts points to.
    EXPECT_EQ(m_prompts->pendingExpectations(), 0) << "an expected prompt was never shown";
    installStrictPrompts();
}

QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(ZOVEZUR_FIXTURES_DIR)).filePath(name);
}

QString corpusPath(const QString &name)
{
    return QDir(QStringLiteral(ZOVEZUR_CORPUS_DIR)).filePath(name);
}

// A fixture that cannot be opened reads as empty text, with no test failure from here.
QString readFixture(const QString &name)
{
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

// Finds direct children only, by comparing the parent id in each process's stat entry with this
// process's own id.
QList<qint64> runningWorkers()
{
    QList<qint64> pids;
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so the fields are counted after it.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // For "812 (zovezur-worker) S 640 ..." open is 4 and close is 19, so the split starts at
        // 21: fields[0] is "S" and fields[1] is the parent, 640. Taking the last closing bracket
        // allows for names that contain one.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "zovezur-worker" && fields.size() > 1
            && fields[1].toLongLong() == self)
            pids << pid;
    }
    return pids;
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // One last look, since the condition may have come true after the loop tested it.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Yields the processor when no events are pending, so that the loop does not spin.
        QThread::msleep(2);
    }
    return true;
}

bool chooseFromList(QComboBox *popup, int row)
{
    popup->showPopup();
    QAbstractItemView *list = popup->view();
    if (!waitUntil([list] { return list->isVisible(); }))
        return false;
    // Moves the highlight only; the Return press below makes the choice. The index is built from
    // the popup's own column and root, as its model may have more than one of either.
    list->setCurrentIndex(popup->model()->index(row, popup->modelColumn(), popup->rootModelIndex()));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    return waitUntil([list] { return !list->isVisible(); });
}

void wheelOver(QWidget *widget, int angleDelta)
{
    const QPointF pos(widget->rect().center());
    QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once and takes no ownership, which the event on the stack requires.
    QApplication::sendEvent(widget, &wheel);
}

} // namespace testsupport

#include "support/window_fixture.h"

namespace testsupport {
// The path is returned whether or not the file could be opened; unlike writeBytes, no test failure
// is raised here.
QString WindowTest::writeDoc(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}
} // namespace testsupport
