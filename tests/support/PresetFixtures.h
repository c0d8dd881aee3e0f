#pragma once

// Header-only helpers for the preset database tests (they need zel_presets, which the shared
// support library does not link).

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetManager.h"

#include <juce_events/juce_events.h>
#include <sqlite3.h>

namespace zeltest
{
inline const juce::String presetProductName{"Zel MIRVANE"};

/** A preset state as the core stores it: the binary XML of a "setup" element whose parameter
    values depend on seed. */
inline juce::MemoryBlock makeStateContent(int seed, int numParameters = 8)
{
    juce::XmlElement setup("setup");
    setup.setAttribute("version", 1);
    auto* effect = setup.createNewChildElement("effect");
    effect->setAttribute("id", "TA_MIRVANE");

    for (int i = 0; i < numParameters; ++i)
    {
        auto* parameter = effect->createNewChildElement("parameter");
        parameter->setAttribute("name", "p" + juce::String(i));
        parameter->setAttribute("user_value", ((seed * 31 + i * 7) % 1000) / 10.0);
    }

    return kp::BinaryXml::encode(setup);
}

/** Bank data named prefix + bank number with numPresets filled presets. */
inline kp::PresetManager::BankData makeBankData(const juce::String& name, int numPresets,
                                                int seed = 0)
{
    kp::PresetManager::BankData bank;
    bank.name = name;
    bank.productName = presetProductName;

    for (int slot = 0; slot < numPresets; ++slot)
        bank.presets[slot] = {name + " " + juce::String(slot), slot % 3,
                              makeStateContent(seed + slot), presetProductName};

    return bank;
}

/** Runs SQL on the file through a connection of its own; true when every statement worked. */
inline bool runSql(const juce::File& file, const juce::String& sql)
{
    sqlite3* db = nullptr;
    auto ok = sqlite3_open_v2(file.getFullPathName().toRawUTF8(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql.toRawUTF8(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

/** The rows of a query as text: columns joined by "|", rows by "\n" (NULL as "NULL"). */
inline juce::String querySql(const juce::File& file, const juce::String& sql)
{
    sqlite3* db = nullptr;
    juce::StringArray rows;

    if (sqlite3_open_v2(file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;

        if (sqlite3_prepare_v2(db, sql.toRawUTF8(), -1, &statement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                juce::StringArray columns;

                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                {
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    columns.add(text != nullptr ? juce::String::fromUTF8(text) : "NULL");
                }

                rows.add(columns.joinIntoString("|"));
            }
        }
        else
        {
            rows.add("ERROR: " + juce::String(sqlite3_errmsg(db)));
        }

        sqlite3_finalize(statement);
    }

    sqlite3_close_v2(db);
    return rows.joinIntoString("\n");
}

/** Collects the action messages of a broadcaster; take() runs the message loop briefly. */
class ActionMessageRecorder : public juce::ActionListener
{
public:
    explicit ActionMessageRecorder(juce::ActionBroadcaster& source) : broadcaster(source)
    {
        broadcaster.addActionListener(this);
    }

    ~ActionMessageRecorder() override { broadcaster.removeActionListener(this); }

    juce::StringArray take()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        auto result = messages;
        messages.clear();
        return result;
    }

    void actionListenerCallback(const juce::String& message) override { messages.add(message); }

private:
    juce::ActionBroadcaster& broadcaster;
    juce::StringArray messages;
};

/** Records every listener call of a manager as text, e.g. "presetInserted 0 3". */
class ListenerRecorder : public kp::PresetManager::Listener
{
public:
    juce::StringArray calls;

    void presetDatabaseOpened(kp::PresetManager&) override { calls.add("presetDatabaseOpened"); }
    void presetDatabaseClosed(kp::PresetManager&) override { calls.add("presetDatabaseClosed"); }
    void bankInserted(kp::PresetManager&, int b) override { add("bankInserted", {b}); }
    void bankDeleted(kp::PresetManager&, int b) override { add("bankDeleted", {b}); }
    void bankChanged(kp::PresetManager&, int b) override { add("bankChanged", {b}); }
    void bankMoved(kp::PresetManager&, int f, int t) override { add("bankMoved", {f, t}); }
    void presetInserted(kp::PresetManager&, int b, int p) override
    {
        add("presetInserted", {b, p});
    }
    void presetDeleted(kp::PresetManager&, int b, int p) override { add("presetDeleted", {b, p}); }
    void presetChanged(kp::PresetManager&, int b, int p) override { add("presetChanged", {b, p}); }
    void presetMoved(kp::PresetManager&, int b, int f, int t) override
    {
        add("presetMoved", {b, f, t});
    }
    void bankAllowancesChanged(kp::PresetManager&) override { calls.add("bankAllowancesChanged"); }

private:
    void add(const char* name, std::initializer_list<int> numbers)
    {
        juce::String text(name);

        for (auto n : numbers)
            text << " " << n;

        calls.add(text);
    }
};
} // namespace zeltest
