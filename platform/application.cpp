#include "application.h"

#include "messagebox.h"

#include "common/uiwait.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace vexor {

void showUnhandledException(const QString &text)
{
    MesajGoster(text, MessageError, kButtonsOk, ButtonOk);
}

VexorApplication::VexorApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    m_previousPresenter = setMessagePresenter(std::make_shared<WidgetMessagePresenter>());
    m_previousHandler = setUnhandledExceptionHandler(&showUnhandledException);
    // While the UI thread waits for the server the windows paint but take no input; the
    // cursor says so.
    setBusyIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

VexorApplication::~VexorApplication()
{
    // Message boxes need a living application object.
    setBusyIndicator({});
    setUnhandledExceptionHandler(std::move(m_previousHandler));
    setMessagePresenter(std::move(m_previousPresenter));
}

bool installToolkitTranslations(QCoreApplication &app, const QLocale &locale)
{
    static const QString kName = QStringLiteral("vexorToolkitTranslations");
    if (auto *previous = app.findChild<QTranslator *>(kName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    auto translator = std::make_unique<QTranslator>(&app);
    translator->setObjectName(kName);
    // "qtbase" holds the texts of the widgets module's own dialogs and buttons.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator.release());
}

bool VexorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
    return false;
}

} // namespace vexor
