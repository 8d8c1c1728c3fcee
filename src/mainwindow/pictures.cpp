/*
 * Loads the program's PNG pictures on demand and hands out the held copy afterwards. Each picture
 * has its own loader function with a static ProgramPicture inside, and toolbarPicture() maps a
 * name from the control table to that loader.
 */
#include "mainwindow/pictures.h"

#include <QCoreApplication>
#include <QDir>

// Only stores the names; no file is touched until get().
ProgramPicture::ProgramPicture(QString fileName, QString folder)
    : m_fileName(std::move(fileName)), m_folder(std::move(folder))
{
}

QPixmap ProgramPicture::get()
{
    // A null pixmap doubles as the mark for "not loaded yet", which is why a failed load is tried
    // again.
    if (!m_picture.isNull())
        return m_picture;
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    // Counted before the load, so failed attempts count too.
    ++m_openCount;
    m_picture = QPixmap(QDir(folder).filePath(m_fileName), "PNG");
    return m_picture;
}

// The one name gives both the function and the file: bold30() opens "bold30.png".
#define ZOVEZUR_PICTURE(name)                                                                                          \
    QPixmap name()                                                                                                     \
    {                                                                                                                  \
        static ProgramPicture picture(QStringLiteral(#name ".png"));                                                   \
        return picture.get();                                                                                          \
    }

ZOVEZUR_PICTURE(strike_trough30)
ZOVEZUR_PICTURE(bold30)
ZOVEZUR_PICTURE(italic30)
ZOVEZUR_PICTURE(underline30)
ZOVEZUR_PICTURE(indent30)
ZOVEZUR_PICTURE(outdent30)
ZOVEZUR_PICTURE(align_left30)
ZOVEZUR_PICTURE(align_center30)
ZOVEZUR_PICTURE(align_right30)
ZOVEZUR_PICTURE(align_justify30)
ZOVEZUR_PICTURE(superscript30)
ZOVEZUR_PICTURE(subscript30)
ZOVEZUR_PICTURE(DonatePayPal)

#undef ZOVEZUR_PICTURE

QPixmap toolbarPicture(const QString &name)
{
    using Loader = QPixmap (*)();
    // Holds function pointers, so setting up the table opens no file. A loader missing from it
    // can't be reached by name.
    static const struct {
        const char *name;
        Loader load;
    } pictures[] = {
        {"strike_trough30", strike_trough30},
        {"bold30", bold30},
        {"italic30", italic30},
        {"underline30", underline30},
        {"indent30", indent30},
        {"outdent30", outdent30},
        {"align_left30", align_left30},
        {"align_center30", align_center30},
        {"align_right30", align_right30},
        {"align_justify30", align_justify30},
        {"superscript30", superscript30},
        {"subscript30", subscript30},
    };
    // The comparison is exact and case-sensitive.
    for (const auto &p : pictures) {
        if (name == QLatin1String(p.name))
            return p.load();
    }
    return QPixmap();
}
