/*
 * Shows the licence text in a read-only window of its own that places and shows itself while being
 * constructed. OK and Escape both run btnOK_Pressed through guarded(), which closes the window and
 * thereby destroys it. The accessors find the child widgets by object name, so the names given in
 * the constructor must stay in step with them.
 */
#include "dialogs/license/license_window.h"

#include "platform/errors.h"
#include "platform/prompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QString winLicense::licenseText()
{
    QString text = QStringLiteral(
        "Zovezur HTML Editor\n"
        "\n"
        "This program is free software: you can redistribute it and/or modify it under the terms of the GNU "
        "General Public License as published by the Free Software Foundation, either version 3 of the License, "
        "or (at your option) any later version.\n"
        "\n"
        "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even "
        "the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public "
        "License below for more details.\n"
        "\n");
    QFile full(QStringLiteral(":/license/LICENSE"));
    // If the resource cannot be opened, the notice above is still returned by itself.
    if (full.open(QIODevice::ReadOnly))
        text += QString::fromUtf8(full.readAll());
    return text;
}

winLicense::winLicense() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("winLicense"));
    // Closing deletes the window, so pointers to it or its children must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("License Agreement"));
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("txtLicense"));
    text->setReadOnly(true);
    text->setPlainText(licenseText());
    layout->addWidget(text);
    auto *row = new QHBoxLayout();
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { guarded("btnOK_Pressed", [this] { btnOK_Pressed(); }); });

    // Centres the window before it is shown: on a free area of 1920 x 1040 at the origin, (959,
    // 519) - (319, 259) puts it at (640, 260). Without a screen the position is left to the
    // system.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

QPlainTextEdit *winLicense::txtLicense() const
{
    return findChild<QPlainTextEdit *>(QStringLiteral("txtLicense"));
}

QPushButton *winLicense::btnOK() const
{
    return findChild<QPushButton *>(QStringLiteral("btnOK"));
}

void winLicense::btnOK_Pressed()
{
    // Delete-on-close defers the deletion to the event loop, so this object still exists for the
    // next line.
    instance()->close();
    Prompts::keyboardBack();
}

void winLicense::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier held is not taken here and goes to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        guarded("btnOK_Pressed", [this] { btnOK_Pressed(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
