// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

class Scheduler;

struct Notification
{
    QString name;
    QString object;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification &)>;

// Per-user publish and subscribe between processes. An observation is the triple (observer, handler, name
// + object); a null object listens to any object. Each observation is held at most once.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;
    virtual void post(const QString &name, const QString &object, const QVariantMap &userInfo,
                      bool deliverImmediately) = 0;
    // Returns false (and adds nothing) when the same observation is already held.
    virtual bool addObserver(const void *observer, const QString &handler, const QString &name,
                             const QString &object, NotificationHandler fn) = 0;
    virtual void removeObserver(const void *observer, const QString &handler, const QString &name,
                                const QString &object) = 0;
    virtual void removeObserver(const void *observer) = 0;
    virtual bool isObserving(const void *observer, const QString &handler, const QString &name,
                             const QString &object) const = 0;
};

// The session-bus channel: signal Notification(ssa{sv}b) on /com/KaluTAVI/DistributedNotificationCenter.
// Match rules on arg0/arg1 let the bus daemon filter. Without a session bus posts go nowhere.
class DBusNotificationCenter : public NotificationCenter
{
public:
    DBusNotificationCenter();
    ~DBusNotificationCenter() override;
    bool isConnected() const;
    void post(const QString &name, const QString &object, const QVariantMap &userInfo,
              bool deliverImmediately) override;
    bool addObserver(const void *observer, const QString &handler, const QString &name, const QString &object,
                     NotificationHandler fn) override;
    void removeObserver(const void *observer, const QString &handler, const QString &name,
                        const QString &object) override;
    void removeObserver(const void *observer) override;
    bool isObserving(const void *observer, const QString &handler, const QString &name,
                     const QString &object) const override;

    static const char *const path;
    static const char *const interface;
    static const char *const member;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// In-process centre: delivers each post through the scheduler (zero delay), never synchronously. Used as
// the application's local centre and, in tests, as the stand-in for the bus. It records every post.
class InProcessNotificationCenter : public NotificationCenter
{
public:
    explicit InProcessNotificationCenter(Scheduler &scheduler);
    ~InProcessNotificationCenter() override;
    void post(const QString &name, const QString &object, const QVariantMap &userInfo,
              bool deliverImmediately) override;
    bool addObserver(const void *observer, const QString &handler, const QString &name, const QString &object,
                     NotificationHandler fn) override;
    void removeObserver(const void *observer, const QString &handler, const QString &name,
                        const QString &object) override;
    void removeObserver(const void *observer) override;
    bool isObserving(const void *observer, const QString &handler, const QString &name,
                     const QString &object) const override;

    struct Post
    {
        Notification notification;
        bool deliverImmediately = false;
    };
    const QList<Post> &posts() const { return posts_; }
    void clearPosts() { posts_.clear(); }
    int observationCount() const;

private:
    struct Observation
    {
        const void *observer;
        QString handler, name, object;
        std::shared_ptr<NotificationHandler> fn;
    };
    Scheduler &scheduler_;
    QList<Observation> observations_;
    QList<Post> posts_;
    std::shared_ptr<bool> alive_;
};

} // namespace platform
