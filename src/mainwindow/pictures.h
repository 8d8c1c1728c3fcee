#pragma once

#include <QPixmap>
#include <QString>

// A picture that ships beside the program, opened by its bare file name on first use and held for the
// rest of the run: every caller then gets the same picture. While no picture could be opened (a missing
// or unreadable file), every call tries the file again.
class ProgramPicture {
public:
    // folder: where the file lies; empty for the program's own folder.
    explicit ProgramPicture(QString fileName, QString folder = QString());

    // The picture, or a null pixmap when the file gives none.
    QPixmap get();
    QString fileName() const { return m_fileName; }
    // How often the file was opened.
    int openCount() const { return m_openCount; }

private:
    QString m_fileName;
    QString m_folder;
    QPixmap m_picture;
    int m_openCount = 0;
};

// The toolbar pictures, each shared by its buttons on the source and the visual toolbar, and the About
// box's donation picture. Each opens the PNG file of its own name.
QPixmap strike_trough30();
QPixmap bold30();
QPixmap italic30();
QPixmap underline30();
QPixmap indent30();
QPixmap outdent30();
QPixmap align_left30();
QPixmap align_center30();
QPixmap align_right30();
QPixmap align_justify30();
QPixmap superscript30();
QPixmap subscript30();
QPixmap DonatePayPal();

// The toolbar picture of that name ("bold30"); a null pixmap for an unknown name.
QPixmap toolbarPicture(const QString &name);
