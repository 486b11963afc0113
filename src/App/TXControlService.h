#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>

class TXAppController;
class TXEffectGroup;

// One effect as the control interface lists it: identifier, name, combined state (-1, 0, 1) and
// its hot key as the desktop writes it ("Ctrl+Alt+N"; empty without one).
struct TXControlEffectInfo
{
    QString identifier;
    QString name;
    int state = 0;
    QString hotKey;
};
Q_DECLARE_METATYPE(TXControlEffectInfo)
QDBusArgument &operator<<(QDBusArgument &argument, const TXControlEffectInfo &info);
const QDBusArgument &operator>>(const QDBusArgument &argument, TXControlEffectInfo &info);

// One display as the control interface lists it: its ID and name, the identifier of the effect it
// shows (empty: none), and why it refuses our tables (empty: it takes them).
struct TXControlDisplayInfo
{
    uint id = 0;
    QString name;
    QString effect;
    QString refusal;
};
Q_DECLARE_METATYPE(TXControlDisplayInfo)
QDBusArgument &operator<<(QDBusArgument &argument, const TXControlDisplayInfo &info);
const QDBusArgument &operator>>(const QDBusArgument &argument, TXControlDisplayInfo &info);

// The application's control interface on the session bus (org.tenebrix.Tenebrix.Control at
// /org/tenebrix/Tenebrix/Pro), for tenebrixctl and scripts. Only callers running as the same user
// are served.
class TXControlService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tenebrix.Tenebrix.Control")

public:
    static constexpr const char *ServiceName = "org.tenebrix.Tenebrix.Pro";
    static constexpr const char *ObjectPath = "/org/tenebrix/Tenebrix/Pro";
    static constexpr const char *InterfaceName = "org.tenebrix.Tenebrix.Control";

    explicit TXControlService(TXAppController *controller, QObject *parent = nullptr);

    // An alert, not waited for: the document by its file name is no effect, with the reason.
    static void showRefusedDocument(const QString &fileName, const QString &reason);

    // Registers the object (not the name) on the bus; false with a message on failure.
    bool registerObject(QDBusConnection connection, QString *error);

public slots:
    QList<TXControlEffectInfo> ListEffects();
    void ToggleEffect(const QString &effect);
    void ActivateEffect(const QString &effect);
    void DeactivateEffect(const QString &effect);
    void SetEffectActive(bool active);
    bool IsEffectActive();
    // The online displays and what each shows; with the back end in words for people and, when
    // no display is listed, why.
    QList<TXControlDisplayInfo> Displays(QString &backEnd, QString &emptyReason);
    // Stores the position for sunrise and sunset, as the location picker's OK does.
    void SetLocation(double latitude, double longitude);
    void Quit();
    void Reopen();
    // Adds the effect document's effect as a new effect and switches it on; answers its identifier.
    QString ImportEffect(const QByteArray &document);
    // Shows that a document given to a second start of the program was refused, and why; answers
    // at once.
    void ShowRefusedDocument(const QString &fileName, const QString &reason);
    // The effect's document (an XML property list).
    QByteArray ExportEffect(const QString &effect);
    // Runs an adjustment ("dim-darker", "dim-brighter", "tint-less", "tint-more", "hue-left",
    // "hue-right", "invert", "overexposure", "hdtv", "cycle") as its hot key does, overlay
    // included; answers the identifier of the effect it acted on, empty when no effect is on.
    QString Adjust(const QString &adjustment);

signals:
    void EffectStateChanged();

private:
    bool callerAllowed();
    enum class Change { Toggle, Activate, Deactivate };
    void changeEffect(const QString &effect, Change change);
    std::shared_ptr<TXEffectGroup> findEffect(const QString &effect);

    TXAppController *m_controller;
};
