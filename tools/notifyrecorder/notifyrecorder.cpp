// notifyrecorder FILE: serves org.freedesktop.Notifications on the session bus of
// DBUS_SESSION_BUS_ADDRESS and appends one line to FILE for each Notify call:
//   summary<TAB>body<TAB>app=NAME<TAB>icon=ICON<TAB>replaces=ID<TAB>id=ID<TAB>HINTS
// where HINTS are the hints as name=value, sorted by name and separated by tabs; a
// byte is written as its number, a string as it is, another type as ?TYPE. FILE is
// created (empty) once the service name is held, so a test knows when it may
// start the program it watches. Each call gets a new id unless it replaces one.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

class NotificationRecorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationRecorder(QString path) : path_(std::move(path)) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        (void)actions, (void)timeout;
        const uint id = replacesId != 0 ? replacesId : ++lastId_;
        QStringList fields{summary,
                           body,
                           QStringLiteral("app=") + appName,
                           QStringLiteral("icon=") + appIcon,
                           QStringLiteral("replaces=%1").arg(replacesId),
                           QStringLiteral("id=%1").arg(id)};
        QStringList names = hints.keys();
        names.sort();
        for (const QString& name : names) {
            const QVariant value = hints.value(name);
            QString text;
            if (value.metaType() == QMetaType::fromType<uchar>()) {
                text = QString::number(value.value<uchar>());
            } else if (value.metaType() == QMetaType::fromType<QString>()) {
                text = value.toString();
            } else {
                text = QStringLiteral("?") + QString::fromLatin1(value.typeName());
            }
            fields << name + '=' + text;
        }
        QFile file(path_);
        if (file.open(QIODevice::Append)) {
            file.write((fields.join('\t') + '\n').toUtf8());
        }
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint id) { (void)id; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Kronodex tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notifyrecorder");
    }

private:
    QString path_;
    uint lastId_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: notifyrecorder FILE\n");
        return 2;
    }
    NotificationRecorder recorder(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notifyrecorder: cannot serve on the session bus\n");
        return 1;
    }
    QFile ready(QString::fromLocal8Bit(argv[1]));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    return QCoreApplication::exec();
}

#include "notifyrecorder.moc"
