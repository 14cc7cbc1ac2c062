#pragma once

// What the benchmarks of windows share: the platform, the folders, the locale and the message
// presenter they start with.

#include "figures.h"

#include "../tests/guidriver.h"

#include <QByteArray>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace vexor::bench {

// Windows are drawn offscreen unless QT_QPA_PLATFORM names a platform. Before the application
// object exists.
inline void offscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A window measured on its own: the paths of test mode, the Turkish locale the client speaks,
// and messages recorded instead of shown (a shown one would wait for a click). After the
// application object exists.
inline void prepareWindowBenchmark()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    setMessagePresenter(std::make_shared<test::RecordingPresenter>());
}

// The real main window writes its settings ("ayar.ini") and data while it logs in: into the
// folders of this run, not the user's. Before the application object exists.
inline void useProfileOfThisRun(const QTemporaryDir &profile)
{
    qputenv("XDG_CONFIG_HOME", profile.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", profile.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", profile.filePath(QStringLiteral("cache")).toUtf8());
}

} // namespace vexor::bench
