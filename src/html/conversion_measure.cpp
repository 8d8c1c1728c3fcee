// The two drawings of a conversion, off screen, and what moved between them.
#include "html/conversion_measure.h"

#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/waiting.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include <array>
#include <functional>
#include <memory>

namespace {

int &progressDelay()
{
    static int ms = kDefaultMeasureProgressDelayMs;
    return ms;
}

int &bound()
{
    static int ms = kDefaultMeasureBoundMs;
    return ms;
}

// Work on text that runs beside the window, on a thread of its own, while the window's wait polls for its
// end; it is waited for when it goes.
template <typename T> class Beside {
public:
    explicit Beside(std::function<T()> work)
        : m_thread(QThread::create([this, work = std::move(work)] { m_result = work(); }))
    {
        m_thread->start();
    }
    ~Beside() { m_thread->wait(); }
    Beside(const Beside &) = delete;
    Beside &operator=(const Beside &) = delete;

    bool done() const { return m_thread->isFinished(); }
    // Once done.
    T &result() { return *m_result; }

private:
    std::optional<T> m_result;
    std::unique_ptr<QThread> m_thread;
};

// The places of a page's start tags, and the page with each of them marked.
struct Marked {
    SourcePlaces places;
    QString text;
};

Marked marked(const QString &page)
{
    Marked m{sourcePlaces(page), QString()};
    m.text = markedPage(page, m.places);
    return m;
}

// One page drawn in a view of its own, and what its elements came to.
class Drawing {
public:
    Drawing(const QString &markedText, const MeasureSettings &settings) : m_viewport(settings.viewport)
    {
        m_view.setRole(WebView::Role::Editor);
        m_view.setLargeTextFilePrefix(TempPage::prefix(TempPage::Kind::Preview));
        // Laid out as the window's own views lay the page out, never shown.
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(settings.viewport);
        m_view.show();
        try {
            m_view.loadText(markedText, settings.folder);
        } catch (...) {
            m_failure = QStringLiteral("it could not be written for the engine (") + currentExceptionMessage() + u')';
        }
    }

    // Asks the page for its elements once it has loaded, and again until its images and fonts have; reads
    // the answer beside the window.
    void step()
    {
        if (m_failure || m_reading || m_asking || !m_view.isLoaded())
            return;
        if (!m_view.lastLoadSucceeded() || m_view.pageProcessEnded()) {
            m_failure = QStringLiteral("it did not load");
            return;
        }
        m_asking = true;
        m_view.runScript(answerOf(pageScriptCall(u"element-boxes",
                                                 {QString(kPlaceAttribute), m_viewport.width(), m_viewport.height()})),
                         [this](const QVariant &answer) {
                             m_asking = false;
                             if (answer.typeId() != QMetaType::QString)
                                 return; // still loading
                             m_reading = std::make_unique<Beside<std::optional<DrawnPage>>>(
                                 [json = answer.toString()] { return drawnPageFromJson(json.toUtf8()); });
                         });
    }

    bool done()
    {
        if (m_failure || !m_reading || !m_reading->done())
            return bool(m_failure);
        if (!m_reading->result())
            m_failure = QStringLiteral("its elements could not be read");
        return true;
    }
    const std::optional<QString> &failure() const { return m_failure; }
    // Once done without a failure.
    const DrawnPage &page() const { return *m_reading->result(); }

private:
    QSize m_viewport;
    WebView m_view;
    bool m_asking = false;
    std::unique_ptr<Beside<std::optional<DrawnPage>>> m_reading;
    std::optional<QString> m_failure;
};

ConversionMeasurement notMeasured(const QString &why)
{
    return ConversionMeasurement{why, {}};
}

// The steps of a measurement, each taken once the one before it is done, from the window's wait.
class Measurement {
public:
    Measurement(const QString &original, const QString &converted, const MeasureSettings &settings)
        : m_settings(settings), m_converted(converted), m_marking([original, converted] {
              return std::array<Marked, 2>{marked(original), marked(converted)};
          })
    {
    }

    // Takes the next step that can be taken; true once the measurement is over.
    bool step()
    {
        if (!m_marking.done())
            return false;
        std::array<Marked, 2> &marks = m_marking.result();
        // One view at a time: a long page's text takes the window a moment to hand over.
        for (size_t k = 0; k < 2; ++k) {
            if (!m_drawings[k]) {
                m_drawings[k] = std::make_unique<Drawing>(marks[k].text, m_settings);
                return false;
            }
        }
        bool drawn = true;
        for (size_t k = 0; k < 2; ++k) {
            m_drawings[k]->step();
            if (m_drawings[k]->done() && m_drawings[k]->failure()) {
                m_result = notMeasured(
                    (k == 0 ? QStringLiteral("the original page: ") : QStringLiteral("the converted page: "))
                    + *m_drawings[k]->failure());
                return true;
            }
            drawn = drawn && m_drawings[k]->done();
        }
        if (!drawn)
            return false;
        if (!m_comparing) {
            m_comparing = std::make_unique<Beside<std::vector<MovedPlace>>>([this, &marks] {
                return movedPlaces(m_drawings[0]->page(), m_drawings[1]->page(),
                                   matchPlaces(marks[0].places, marks[1].places), m_converted, marks[1].places);
            });
        }
        if (!m_comparing->done())
            return false;
        m_result = ConversionMeasurement{std::nullopt, m_comparing->result()};
        return true;
    }

    const ConversionMeasurement &result() const { return m_result; }

private:
    MeasureSettings m_settings;
    QString m_converted;
    Beside<std::array<Marked, 2>> m_marking;
    std::array<std::unique_ptr<Drawing>, 2> m_drawings;
    std::unique_ptr<Beside<std::vector<MovedPlace>>> m_comparing; // goes before the drawings it reads
    ConversionMeasurement m_result;
};

} // namespace

int measureBound()
{
    return bound();
}

void setMeasureBound(int ms)
{
    bound() = ms;
}

void setMeasureProgressDelay(int ms)
{
    progressDelay() = ms;
}

ConversionMeasurement measureConversion(const QString &original, const QString &converted,
                                        const MeasureSettings &settings)
{
    QElapsedTimer clock;
    clock.start();
    Wait wait(QStringLiteral("Drawing the page before and after the conversion..."), progressDelay());
    Measurement measurement(original, converted, settings);
    bool late = false;
    const Wait::End end = wait.run(
        [&] {
            if (measurement.step()) {
                wait.finish();
            } else if (clock.hasExpired(settings.boundMs)) {
                late = true;
                wait.finish();
            }
        },
        25);
    if (end == Wait::End::Cancelled)
        return notMeasured(QStringLiteral("the measurement was cancelled"));
    if (end == Wait::End::Quit)
        return notMeasured(QStringLiteral("the program is ending"));
    if (late)
        return notMeasured(QStringLiteral("drawing it took longer than %1 seconds").arg(settings.boundMs / 1000.0));
    return measurement.result();
}
