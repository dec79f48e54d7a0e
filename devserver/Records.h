// SPDX-License-Identifier: MIT
#pragma once

// The records the emulator keeps. Each persisted record writes and reads its
// state-file form with toState() and fromState(); what clients see is built
// by the routes, so the state file may hold more than any response.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct Device {
    QString id;             // the server's own identifier, shown to clients
    QString clientDeviceId; // the identifier the client sent at sign-in
    QString name;
    QString platform;
    QString hwIdKind;
    QDateTime createdAt;
    QDateTime lastSeen;

    QJsonObject toState() const;
    static Device fromState(const QJsonObject &o);
};

struct PolicyPref {
    QString overrideProfile;
    bool disabled = false;
    QJsonArray overlay;

    QJsonObject toState() const;
    static PolicyPref fromState(const QJsonObject &o);
};

// What makes up an account's configuration besides the location the client
// asks for. Every change raises the revision and stamps issuedAt.
struct ConfigState {
    qint64 revision = 1;
    QDateTime issuedAt;
    QString tunnelUserId;
    QString psk;
    std::optional<QJsonArray> nodesOverride; // set through test control

    QJsonObject toState() const;
    static ConfigState fromState(const QJsonObject &o);
};

struct Subscription {
    QString id;
    QString provider;
    QString planCode;
    QString status;
    QDateTime startAt;
    QDateTime endAt;
    bool autoRenew = false;
    int cycleMonths = 1;
    QDateTime cancelledAt;

    QJsonObject toState() const;
    static Subscription fromState(const QJsonObject &o);
};

struct Payment {
    QString id;
    QString subscriptionId;
    QString provider;
    qint64 amountCents = 0;
    QString currency;
    QString status;
    QDateTime createdAt;

    QJsonObject toState() const;
    static Payment fromState(const QJsonObject &o);
};

struct ReferredUser {
    QString email;
    bool emailVerified = false;
    QDateTime createdAt;
    QString rewardStatus;
    int rewardAmount = 0;

    QJsonObject toState() const;
    static ReferredUser fromState(const QJsonObject &o);
};

struct Account {
    QString id;
    QString email;          // lower case; empty without the e-mail method
    QString passwordHash;   // empty without the e-mail method
    QString accountNumber;  // eight base-32 characters, no hyphen; may be empty
    QString passphraseHash; // empty without the passphrase method
    QString oauthProvider;
    bool emailVerified = false;
    QString language;
    QDateTime createdAt;
    QDateTime trialEndsAt;
    QString referralCode;
    int usageSeed = 0; // 0: no traffic yet; otherwise seeds the demo usage figures
    // Usage answers set through test control: {"usage": object, "rows": array},
    // either part optional; the seeded figures serve what is absent.
    QJsonObject usageScript;
    std::vector<Device> devices;
    PolicyPref policy;
    ConfigState config;
    QStringList dismissedAnnouncements;
    QStringList redeemedPromos;
    std::vector<Subscription> subscriptions;
    std::vector<Payment> payments;
    std::vector<ReferredUser> invited;

    int signInMethodCount() const;
    QJsonObject toState() const;
    static Account fromState(const QJsonObject &o);
};

struct Session {
    QString id;
    QString accountId;
    QString refreshHash; // SHA-256 of the current refresh token
    QString deviceLabel;
    QString ipAddress;
    QString userAgent;
    QDateTime createdAt;
    QDateTime lastUsedAt; // invalid: not used since it was opened (listed without the key)
    QDateTime expiresAt;  // end of the refresh token's life

    QJsonObject toState() const;
    static Session fromState(const QJsonObject &o);
};

struct TicketMessage {
    QString id;
    QString authorType; // "user", "operator" or "system"
    QString body;
    QDateTime createdAt;
    bool readByUser = true;

    QJsonObject toState() const;
    static TicketMessage fromState(const QJsonObject &o);
};

struct Ticket {
    QString id;
    int number = 0;
    QString accountId;
    QString subject;
    QString category;
    QString channel;
    QString status;
    bool anonymous = false;
    QJsonObject context;
    QString logs;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::vector<TicketMessage> messages;

    QJsonObject toState() const;
    static Ticket fromState(const QJsonObject &o);
};

struct ClientErrorReport {
    QString id;
    QString accountId;
    QDateTime receivedAt;
    QString userAgent;
    QJsonObject report;

    QJsonObject toState() const;
    static ClientErrorReport fromState(const QJsonObject &o);
};

struct AnnouncementText {
    QString title;
    QString body;
    QString ctaLabel;
};

struct Announcement {
    QString id;
    QString style;
    QString ctaUrl; // a path beginning with "/" is served under the emulator's origin
    bool dismissible = true;
    QMap<QString, AnnouncementText> texts; // by language code; "en" is the fallback

    QJsonObject toState() const;
    static Announcement fromState(const QJsonObject &o);
};

struct UpdateRelease {
    QString version;
    QString url; // a path beginning with "/" is served under the emulator's origin
    QString displayName;

    QJsonObject toState() const;
    static UpdateRelease fromState(const QJsonObject &o);
};

struct PromoCode {
    QString code;
    QString kind; // "days", "checkout_only" or "expired"
    int benefitDays = 0;
    QString plan;

    QJsonObject toState() const;
    static PromoCode fromState(const QJsonObject &o);
};
