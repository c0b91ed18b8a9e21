/*
 * Declares plain value types for a receptionist, with InboundAgent at the top holding its parts
 * and lists by value. The usual path is to build an agent with fromJson, derive an edited one with
 * copyWith and a Changes, and send it with toUpdateText. The parts follow the same pattern with
 * toJson, so a nested edit copies the part first and then the agent. No type keeps a link to the
 * JSON it came from or to another record, so a copy can be changed freely.
 */
#pragma once

#include "core/models/mcp_server_selection.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

// The service's receptionist and its parts. Readers take snake_case keys (the
// agent itself PascalCase first); writers send snake_case and leave out what
// is unset. copyWith keeps every field its change leaves empty, so nothing
// can be cleared by copying.

struct BusinessProfile {
    QString name, type, address, timezone, email, website;
    // Holds only what copying may replace. An unset optional means "keep the old value", which is
    // why this is a separate type and not a second BusinessProfile, where an empty text could not
    // be told from no change.
    struct Changes {
        std::optional<QString> name, type, address, timezone;
    };
    static BusinessProfile fromJson(const Json& json);
    OrderedJson toJson() const;
    BusinessProfile copyWith(const Changes& c) const;
    bool operator==(const BusinessProfile&) const = default;
};

struct DayHours {
    QString day, open, close;
    bool closed = false;
    // day is left out on purpose of the type: a changed copy always belongs to the same day as its
    // source.
    struct Changes {
        std::optional<QString> open, close;
        std::optional<bool> closed;
    };
    static DayHours fromJson(const Json& json);
    OrderedJson toJson() const;
    DayHours copyWith(const Changes& c) const;
    bool operator==(const DayHours&) const = default;
};

struct FAQEntry {
    QString question, answer;
    struct Changes {
        std::optional<QString> question, answer;
    };
    static FAQEntry fromJson(const Json& json);
    OrderedJson toJson() const;
    FAQEntry copyWith(const Changes& c) const;
    bool operator==(const FAQEntry&) const = default;
};

struct ServiceItem {
    QString name;
    // Plain numbers cannot tell "not set" from zero; a new item starts with 0 minutes.
    qint64 durationMinutes = 0;
    QString price, notes;
    std::vector<DayHours> workingHours;
    QStringList assignedEmployeeIds;
    struct Changes {
        std::optional<QString> name;
        std::optional<qint64> durationMinutes;
        std::optional<QString> price, notes;
        std::optional<std::vector<DayHours>> workingHours;
        std::optional<QStringList> assignedEmployeeIds;
    };
    static ServiceItem fromJson(const Json& json);
    OrderedJson toJson() const;
    ServiceItem copyWith(const Changes& c) const;
    bool operator==(const ServiceItem&) const = default;
};

struct EmployeeBinding {
    // The calendar's id and name are separate texts that nothing here keeps in step, so a change
    // of calendar should set both in one Changes.
    QString employeeId, displayName, calendarId, calendarName;
    std::vector<DayHours> workingHours;
    qint64 bufferBeforeMinutes = 0, bufferAfterMinutes = 0;
    bool active = false;
    struct Changes {
        std::optional<QString> employeeId, displayName, calendarId, calendarName;
        std::optional<std::vector<DayHours>> workingHours;
        std::optional<qint64> bufferBeforeMinutes, bufferAfterMinutes;
        std::optional<bool> active;
    };
    static EmployeeBinding fromJson(const Json& json);
    OrderedJson toJson() const;
    EmployeeBinding copyWith(const Changes& c) const;
    bool operator==(const EmployeeBinding&) const = default;
};

// Has no Changes, so an edit copies the struct, assigns its members and passes the whole value on
// to the agent.
struct InboundConstraints {
    QStringList doNotShare, doNotDiscuss;
    qint64 maxDurationSeconds = 0;
    static InboundConstraints fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const InboundConstraints&) const = default;
};

struct EscalationRules {
    QStringList urgentKeywords, vipNumbers;
    bool escalateOnRequest = false;
    static EscalationRules fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const EscalationRules&) const = default;
};

struct ToolSelection {
    QStringList builtIn;
    // Separate from InboundAgent::mcpServerSelections, which holds the same record type at the top
    // level; setting one does not touch the other.
    std::vector<MCPServerSelection> mcp;
    static ToolSelection fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const ToolSelection&) const = default;
};

struct InboundAgentRouting {
    // mode decides whether aiCallerPhones is written. The list is kept in memory in every mode, so
    // equality compares it even where the JSON would not show it.
    QString mode, answerWindow;
    qint64 noAnswerSeconds = 0;
    QStringList aiCallerPhones, whitelistPhones, blacklistPhones;
    struct Changes {
        std::optional<QString> mode, answerWindow;
        std::optional<qint64> noAnswerSeconds;
        std::optional<QStringList> aiCallerPhones, whitelistPhones, blacklistPhones;
    };
    static InboundAgentRouting fromJson(const Json& json);
    OrderedJson toJson() const;
    InboundAgentRouting copyWith(const Changes& c) const;
    bool operator==(const InboundAgentRouting&) const = default;
};

struct OutcomeWiring {
    // Not part of Changes below, unlike createActionItem, so it is set only by reading or by
    // direct assignment.
    bool notifyOwnerSms = false;
    QString notifyOwnerSMSPhone;
    bool createActionItem = false;
    QString webhook, webhookSecret;
    struct Changes {
        std::optional<QString> notifyOwnerSMSPhone;
        std::optional<bool> createActionItem;
        std::optional<QString> webhook, webhookSecret;
    };
    static OutcomeWiring fromJson(const Json& json);
    OrderedJson toJson() const;
    OutcomeWiring copyWith(const Changes& c) const;
    bool operator==(const OutcomeWiring&) const = default;
};

struct CalendarBindings {
    QString provider, calendarId, calendarName;
    bool autoCreate = false;
    std::vector<DayHours> workingHours;
    // The one count here with a default other than zero: a CalendarBindings built in code starts
    // with slots of 30 minutes and no buffer before or after.
    qint64 slotDurationMinutes = 30;
    qint64 bufferBeforeMinutes = 0, bufferAfterMinutes = 0;
    bool useInternalStore = false;
    struct Changes {
        std::optional<QString> provider, calendarId, calendarName;
        std::optional<std::vector<DayHours>> workingHours;
        std::optional<qint64> slotDurationMinutes, bufferBeforeMinutes, bufferAfterMinutes;
        std::optional<bool> useInternalStore;
    };
    static CalendarBindings fromJson(const Json& json);
    OrderedJson toJson() const;
    CalendarBindings copyWith(const Changes& c) const;
    bool operator==(const CalendarBindings&) const = default;
};

struct InboundAgent {
    QString agentId;
    QString userId;
    std::optional<QString> templateId;
    QString didPhoneE164;
    bool enabled = false;
    // An optional part has two different empty forms: nullopt means there is no profile, while a
    // BusinessProfile with all texts empty is present. The two compare unequal.
    std::optional<BusinessProfile> businessProfile;
    std::vector<DayHours> businessHours;
    QString voice, locale, aiModel, greeting, persona, tone, objective;
    std::vector<FAQEntry> knowledgeBase;
    std::vector<ServiceItem> serviceCatalog;
    std::vector<EmployeeBinding> employees;
    std::optional<InboundConstraints> constraints;
    std::optional<EscalationRules> escalationRules;
    std::optional<ToolSelection> toolSelection;
    std::vector<MCPServerSelection> mcpServerSelections;
    std::optional<InboundAgentRouting> routing;
    std::optional<OutcomeWiring> outcomeWiring;
    std::optional<CalendarBindings> calendarBindings;
    // A default QDateTime is invalid, so an agent built in code has no usable creation or update
    // time until one is set. lastUsedAt is optional instead and must be checked before it is read.
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastUsedAt;
    qint64 usageCount = 0;
    // Three states: unset, off and on. Testing the optional itself only tells whether a value is
    // present, so use value_or or compare the value to learn whether it is on.
    std::optional<bool> recordCalls;

    // Each entry replaces the full value of its member; lists and parts are not merged. Passing
    // one employee for an agent that has three leaves it with one.
    struct Changes {
        std::optional<QString> didPhoneE164;
        std::optional<bool> enabled;
        std::optional<BusinessProfile> businessProfile;
        std::optional<std::vector<DayHours>> businessHours;
        std::optional<QString> voice, locale, aiModel, greeting, persona, tone, objective;
        std::optional<std::vector<FAQEntry>> knowledgeBase;
        std::optional<std::vector<ServiceItem>> serviceCatalog;
        std::optional<std::vector<EmployeeBinding>> employees;
        std::optional<InboundConstraints> constraints;
        std::optional<EscalationRules> escalationRules;
        std::optional<ToolSelection> toolSelection;
        std::optional<std::vector<MCPServerSelection>> mcpServerSelections;
        std::optional<InboundAgentRouting> routing;
        std::optional<OutcomeWiring> outcomeWiring;
        std::optional<CalendarBindings> calendarBindings;
        std::optional<bool> recordCalls;
    };

    // Throws JsonTypeError for a value of the wrong kind or a time that does not parse.
    static InboundAgent fromJson(const Json& json);
    // The update body, members in the order the service documents.
    OrderedJson toUpdateJson() const;
    QByteArray toUpdateText() const;
    InboundAgent copyWith(const Changes& c) const;
    // Compares every member, including the times and usageCount, so the same agent read twice can
    // differ just because it was used in between. Lists compare in order: two employees swapped
    // make two agents unequal.
    bool operator==(const InboundAgent&) const = default;
};

} // namespace velquin
