#pragma once
// The window system seen from a benchmark: an X damage listener on the root window of the display (the
// DAMAGE extension, spoken through plain xcb, as the extension's own library is not installed), which adds up
// the rectangles every drawing on the screen touches (each drawing request once, overlaps counted again), on
// a thread of its own; the processor time of a process and of all its descendants, from /proc; and keys put
// through the X server (XTEST), timed until the program takes them.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

class XDamageListener {
public:
    // Listens on the display named by DISPLAY; ok() tells whether it could.
    XDamageListener()
    {
        m_connection = xcb_connect(nullptr, &m_screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_connection, &s_extension);
        if (!ext || !ext->present)
            return;
        m_firstEvent = ext->first_event;
        // The client says which version it speaks before anything else.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t clientMajor, clientMinor;
        } query{0, 0, 0, 1, 1};
        const unsigned sequence = send(0, &query, sizeof query, false);
        xcb_generic_error_t *error = nullptr;
        free(xcb_wait_for_reply(m_connection, sequence, &error));
        if (error) {
            free(error);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        // Create: every drawing reported as its own rectangle (the raw level).
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage, drawable;
            uint8_t level, pad[3];
        } create{0, 1, 0, xcb_generate_id(m_connection), screens.data->root, 0, {0, 0, 0}};
        send(1, &create, sizeof create, true);
        xcb_flush(m_connection);
        m_ok = true;
        m_thread = std::thread([this] { listen(); });
    }
    ~XDamageListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XDamageListener(const XDamageListener &) = delete;
    XDamageListener &operator=(const XDamageListener &) = delete;

    bool ok() const { return m_ok; }
    // The pixels drawn and the drawings since the listener started.
    double pixels() const { return m_pixels.load(); }
    long drawings() const { return m_drawings.load(); }

private:
    unsigned send(uint8_t minor, void *request, size_t size, bool isVoid)
    {
        static_cast<uint8_t *>(request)[1] = minor;
        xcb_protocol_request_t header{1, &s_extension, minor, uint8_t(isVoid ? 1 : 0)};
        struct iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = size;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        return xcb_send_request(m_connection, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &header);
    }

    void listen()
    {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            poll(&fd, 1, 50);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == m_firstEvent) {
                    // DamageNotify: after its header, drawable, damage and time, the area it touched.
                    struct Notify {
                        uint8_t type, level;
                        uint16_t sequence;
                        uint32_t drawable, damage, time;
                        int16_t x, y;
                        uint16_t width, height;
                    };
                    Notify notify;
                    std::memcpy(&notify, event, sizeof notify);
                    m_pixels = m_pixels.load() + double(notify.width) * notify.height;
                    ++m_drawings;
                }
                free(event);
            }
        }
    }

    static inline xcb_extension_t s_extension{"DAMAGE", 0};
    xcb_connection_t *m_connection = nullptr;
    int m_screenNumber = 0;
    uint8_t m_firstEvent = 0;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_pixels{0};
    std::atomic<long> m_drawings{0};
    std::thread m_thread;
};

// Processor time (user and system) of process pid and every process below it, in ms; processes that ended
// meanwhile no longer count.
inline double processTreeCpuMs(qint64 pid)
{
    struct Stat {
        qint64 parent = 0;
        double ms = 0;
    };
    QHash<qint64, Stat> all;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        all.insert(id,
                   Stat{fields[1].toLongLong(),
                        (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK)});
    }
    double total = 0;
    QSet<qint64> tree{pid};
    // Parents come before their children in number mostly, not always: go round until nothing joins.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (!tree.contains(it.key()) && tree.contains(it->parent)) {
                tree.insert(it.key());
                grew = true;
            }
        }
    }
    for (const qint64 id : tree)
        total += all.value(id).ms;
    return total;
}

// The process of the X server of the display named by DISPLAY (an Xvfb, Xorg or X started with ":N"
// among its arguments), or 0.
inline qint64 xServerProcess()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray number = display.mid(display.indexOf(':'));
    const qsizetype dot = number.indexOf('.');
    const QByteArray name = dot > 0 ? number.left(dot) : number;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.isEmpty() || !(args[0].endsWith("Xvfb") || args[0].endsWith("Xorg") || args[0].endsWith("/X")))
            continue;
        if (args.contains(name))
            return entry.toLongLong();
    }
    return 0;
}

// Keys put through the X server as the keyboard gives them (the XTEST extension, through plain xcb), a press
// and a release of the key of keysym every intervalMs on a thread of its own, between start() and stop(); and,
// on the window's thread, when the program took each one (its X event handed to the program, which the window
// system's queue holds while the program takes no input), the two paired by order.
class XKeyProbe : public QAbstractNativeEventFilter {
public:
    XKeyProbe(uint32_t keysym, int intervalMs) : m_intervalMs(intervalMs)
    {
        m_connection = xcb_connect(nullptr, &m_screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_connection, &s_extension);
        if (!ext || !ext->present)
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        // The keycode that gives keysym, from the server's keyboard map.
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
        if (!map)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !m_keycode; ++k) {
            for (int j = 0; j < map->keysyms_per_keycode; ++j) {
                if (syms[k * map->keysyms_per_keycode + j] == keysym)
                    m_keycode = uint8_t(setup->min_keycode + k);
            }
        }
        free(map);
        m_ok = m_keycode != 0;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XKeyProbe() override
    {
        stop();
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_ok; }

    // Keys go out from now on, until stop().
    void start(const std::function<double()> &clock)
    {
        stop();
        m_clock = clock;
        m_sent.clear();
        m_taken.clear();
        m_stop = false;
        m_thread = std::thread([this] {
            while (!m_stop) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_sent.push_back(m_clock());
                }
                fake(2); // press
                fake(3); // release
                xcb_flush(m_connection);
                std::this_thread::sleep_for(std::chrono::milliseconds(m_intervalMs));
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // For each key sent, how long it waited until the program took it (those it has not taken yet: until now).
    std::vector<double> waits(double now) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> out;
        for (size_t i = 0; i < m_sent.size(); ++i)
            out.push_back((i < m_taken.size() ? m_taken[i] : now) - m_sent[i]);
        return out;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS
            && reinterpret_cast<const xcb_key_press_event_t *>(event)->detail == m_keycode && m_clock) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taken.push_back(m_clock());
        }
        return false;
    }

private:
    void fake(uint8_t type)
    {
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint8_t type, detail;
            uint16_t pad0;
            uint32_t time, root;
            uint8_t pad1[8];
            int16_t rootX, rootY;
            uint8_t pad2[7];
            uint8_t device;
        } request{0, 2, 0, type, m_keycode, 0, 0, m_root, {}, 0, 0, {}, 0};
        xcb_protocol_request_t header{1, &s_extension, 2, 1};
        struct iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(m_connection, 0, parts + 2, &header);
    }

    static inline xcb_extension_t s_extension{"XTEST", 0};
    uint8_t m_keycode = 0;
    int m_intervalMs;
    xcb_connection_t *m_connection = nullptr;
    int m_screenNumber = 0;
    uint32_t m_root = 0;
    bool m_ok = false;
    std::function<double()> m_clock;
    mutable std::mutex m_mutex;
    std::vector<double> m_sent, m_taken;
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
};
