#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct sqlite3;

namespace kp
{
/** One preset database (an SQLite file) seen as a list of banks, each a list of preset slots.

    The manager keeps an in-memory copy of the banks and presets (the cache); every query reads it
    under a read lock. Every edit runs as one SQL transaction, then the cache is reloaded and the
    change is announced twice: as an action message ("pm_" plus two letters, then the bank and
    preset numbers joined by ";") and as a call on every Listener.

    Threading: any thread may call; the read-write lock guards the cache and the connection
    (queries read; edits, row statements and opening write; re-entrant for the holding thread).
    Listener calls happen at once on the calling thread while the write lock is held; action
    messages reach their receivers later on the message thread. In the product every caller is the
    message thread.

    Values reach SQL only as bound parameters. Edits are atomic: when a statement, BEGIN or
    COMMIT fails, the transaction is rolled back, the cache reloaded and the edit returns false.
    A committed edit whose cache cannot be read back also returns false. */
class PresetManager : public juce::ActionBroadcaster
{
public:
    /** Version code of this product version (1.0.8 = major x 65536 + minor x 256 + patch). */
    static constexpr int currentVersionCode = 65544;
    /** How long a statement waits by default for a lock another connection holds on the file. */
    static constexpr int defaultBusyTimeoutMs = 5000;
    /** Format version written into exchange elements; elements below 2 are accepted. */
    static constexpr int managerFormatVersion = 1;
    /** Highest slot index an imported bank may use; a bank above it is refused as a whole. */
    static constexpr int maxImportSlotIndex = 100000;
    /** Longest bank or preset name, in characters, accepted from exchange elements. */
    static constexpr int maxImportNameLength = 1024;

    /** Action message ids (process-wide constants). */
    static const char* const messageDatabaseOpened; // "pm_do"
    static const char* const messageDatabaseClosed; // "pm_dc"
    static const char* const messageBankInserted;   // "pm_bi"
    static const char* const messageBankDeleted;    // "pm_bd"
    static const char* const messageBankChanged;    // "pm_bh"
    static const char* const messageBankMoved;      // "pm_bm"
    static const char* const messagePresetInserted; // "pm_pi"
    static const char* const messagePresetDeleted;  // "pm_pd"
    static const char* const messagePresetChanged;  // "pm_ph"
    static const char* const messagePresetMoved;    // "pm_pm"
    /** Separator of the fields of an action message. */
    static constexpr juce::juce_wchar messageSeparator = ';';

    /** One preset outside the database. */
    struct PresetData
    {
        juce::String name;
        int flag = 0;
        /** The JUCE binary XML of a "setup" element. */
        juce::MemoryBlock content;
        juce::String productName;
    };

    /** One bank outside the database; presets by slot index, ascending. */
    struct BankData
    {
        juce::String name;
        juce::String allowCondition;
        int createdWithVersionCode = currentVersionCode;
        juce::String productName;
        std::map<int, PresetData> presets;
    };

    /** Follows a manager; every operation has an empty default. Called on the thread that made
        the change, after the cache was reloaded, while the manager's write lock is held. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetDatabaseOpened(PresetManager&) {}
        virtual void presetDatabaseClosed(PresetManager&) {}
        virtual void bankInserted(PresetManager&, int /*bank*/) {}
        virtual void bankDeleted(PresetManager&, int /*bank*/) {}
        /** Not called by the manager. */
        virtual void bankEmptied(PresetManager&, int /*bank*/) {}
        virtual void bankChanged(PresetManager&, int /*bank*/) {}
        virtual void bankMoved(PresetManager&, int /*fromBank*/, int /*toBank*/) {}
        virtual void presetInserted(PresetManager&, int /*bank*/, int /*preset*/) {}
        virtual void presetDeleted(PresetManager&, int /*bank*/, int /*preset*/) {}
        virtual void presetChanged(PresetManager&, int /*bank*/, int /*preset*/) {}
        virtual void presetMoved(PresetManager&, int /*bank*/, int /*from*/, int /*to*/) {}
        virtual void bankAllowancesChanged(PresetManager&) {}
    };

    /** Optional hook that brings exchange elements of older or foreign formats up to date. */
    class XmlUpgrader
    {
    public:
        /** What a check found: whether the element needs the upgrade, and a value for it. */
        struct Check
        {
            bool needsUpgrade = false;
            juce::var value;
        };

        virtual ~XmlUpgrader() = default;
        /** The upgraded element, or null when it cannot be upgraded. */
        virtual std::unique_ptr<juce::XmlElement> upgradePresetXml(const juce::XmlElement&,
                                                                   const juce::String& sourceName,
                                                                   const juce::var& checkValue) = 0;
        virtual std::unique_ptr<juce::XmlElement> upgradeBankXml(const juce::XmlElement&,
                                                                 const juce::String& sourceName,
                                                                 const juce::var& checkValue) = 0;
        virtual Check checkPresetXml(const PresetManager&, const juce::XmlElement&,
                                     const juce::String& sourceName) = 0;
        virtual Check checkBankXml(const PresetManager&, const juce::XmlElement&,
                                   const juce::String& sourceName, bool notify) = 0;
    };

    /** Optional hook, registered under a foreign product name, that converts that product's
        preset contents into this product's. */
    class ContentConverter
    {
    public:
        virtual ~ContentConverter() = default;
        /** The converted content, or nothing when it cannot be converted. */
        virtual std::optional<juce::MemoryBlock> convert(const juce::MemoryBlock& content) = 0;
    };

    /** Optional hook deciding whether a bank may be used, from its allow condition. */
    class AllowConditionEvaluator
    {
    public:
        virtual ~AllowConditionEvaluator() = default;
        virtual bool evaluate(const juce::String& allowCondition) = 0;
    };

    /** Optional hook that makes the content of an imported preset safe before it is stored,
        e.g. by clamping its parameter values to their ranges (see ParameterRangeClamp). */
    class ContentSanitiser
    {
    public:
        virtual ~ContentSanitiser() = default;
        /** Rewrites content in place where needed. */
        virtual void sanitise(juce::MemoryBlock& content) = 0;
    };

    //==============================================================================
    /** A closed, read-only manager with an empty cache. presetsPerBank 0 or less means banks of
        any size; above 0 every bank has exactly that many slots. */
    PresetManager(const juce::String& productName, int presetsPerBank,
                  const juce::File& databaseFile);
    /** Closes an open connection with notification. */
    ~PresetManager() override;

    /** Creates the file with the schema and user version 0; true only when every statement
        succeeded. A file that this call created is removed again when a statement fails. */
    static bool createDatabase(const juce::File& file);

    /** Opens the file (never creates it), brings an older layout up to date and loads the cache.
        On failure the manager stays closed and read-only and nothing is sent. */
    bool open(bool readWrite, bool notify);
    /** Closes the connection; the manager becomes read-only. */
    void close(bool notify);

    bool isOpen() const;
    /** True only between a successful read-write open and the next close. */
    bool isWritable() const;
    const juce::String& getProductName() const noexcept { return productName; }
    int getPresetsPerBank() const noexcept { return presetsPerBank; }
    const juce::File& getDatabaseFile() const noexcept { return databaseFile; }
    /** The cached "PRAGMA user_version", -1 until read. */
    int getCachedUserVersion() const;

    /** "PRAGMA user_version" of the open file; -1 when it cannot be read. */
    int readUserVersion();
    /** Sets "PRAGMA user_version"; true on success. */
    bool writeUserVersion(int version);

    /** True when "SELECT column FROM table" prepares. Both names are program constants. */
    static bool hasColumn(sqlite3* connection, const char* table, const char* column);

    void addListener(Listener*);
    void removeListener(Listener*);

    void setXmlUpgrader(std::unique_ptr<XmlUpgrader>);
    void addContentConverter(const juce::String& foreignProductName,
                             std::unique_ptr<ContentConverter>);
    void setAllowConditionEvaluator(std::unique_ptr<AllowConditionEvaluator>);
    void setContentSanitiser(std::unique_ptr<ContentSanitiser>);
    ContentSanitiser* getContentSanitiser() const noexcept { return contentSanitiser.get(); }

    //==============================================================================
    // Queries: each returns the value in brackets when no connection is open.
    int getNumBanks() const;                         // (0)
    const juce::String& getBankName(int bank) const; // (empty)
    /** The bank's row id (-1); stable across moves. */
    juce::int64 getBankId(int bank) const;
    int getBankCreatedWithVersionCode(int bank) const;                // (-1)
    bool isBankAllowed(int bank) const;                               // (false)
    bool isBankEmpty(int bank, bool namedBankCounts) const;           // (true)
    int getNumPresets(int bank) const;                                // (0)
    bool isPresetEmpty(int bank, int preset) const;                   // (true)
    juce::String getPresetName(int bank, int preset) const;           // (empty)
    const juce::String& getPresetNameRef(int bank, int preset) const; // (empty)
    int getPresetFlag(int bank, int preset) const;                    // (0)
    juce::int64 getPresetId(int bank, int preset) const;              // (-1)
    /** Reads the slot's content from the file; false for an empty slot. */
    bool getPresetContent(int bank, int preset, juce::MemoryBlock& out) const;
    bool readPresetContentById(juce::int64 presetId, juce::MemoryBlock& out) const;
    /** The first slot holding the preset id; outputs untouched when none does. */
    bool findPreset(juce::int64 presetId, int& bank, int& preset) const;

    //==============================================================================
    // Edits: false when no connection is open, the manager is not writable, an index addresses
    // nothing, or the database refused the change (which is then rolled back). An insertion
    // index below 0 appends.
    bool insertBank(int bank, const juce::String& name, const juce::String& allowCondition,
                    bool notify);
    bool insertBankData(int bank, const BankData& data, bool notify);
    bool deleteBank(int bank, bool notify);
    bool moveBank(int fromBank, int toBank, bool notify);
    bool setBankName(int bank, const juce::String& name, bool notify);
    bool insertPreset(int bank, int preset, const juce::String& name, int flag,
                      const juce::MemoryBlock* content, bool reload, bool notify);
    bool insertEmptyPreset(int bank, int preset, bool notify);
    bool removePreset(int bank, int preset, bool reload, bool notify);
    bool deletePreset(int bank, int preset, bool notify);
    bool setPreset(int bank, int preset, const juce::String& name, int flag,
                   const juce::MemoryBlock* content, bool reload, bool notify);
    bool clearPreset(int bank, int preset, bool notify);
    bool movePreset(int bank, int fromPreset, int toPreset, bool notify);
    bool setPresetContent(int bank, int preset, const juce::MemoryBlock& content, bool notify);
    bool setPresetName(int bank, int preset, const juce::String& name, bool notify);
    bool setPresetFlag(int bank, int preset, int flag, bool notify);
    bool storePresetData(bool insert, int bank, int preset, const PresetData& data, bool notify);

    /** Reads the whole cache from the file; false when it cannot be read. */
    bool reloadCache();

    /** How long each statement waits for a lock that another connection (a second instance of
        the program, a backup tool) holds on the file before it fails; from the next open. */
    void setBusyTimeout(int milliseconds) noexcept { busyTimeoutMs = milliseconds; }
    /** Re-evaluates every bank's allow condition; true when any verdict changed. */
    bool updateBankAllowances(bool notify);

    //==============================================================================
    // Exchange elements "preset" and "bank".
    static std::unique_ptr<juce::XmlElement> presetDataToXml(const PresetData&, bool inlineXml);
    /** Null for an empty slot. */
    std::unique_ptr<juce::XmlElement> createPresetXmlById(juce::int64 presetId,
                                                          bool inlineXml) const;
    /** Null when no connection is open or the slot is empty. */
    std::unique_ptr<juce::XmlElement> createPresetXml(int bank, int preset, bool inlineXml) const;
    /** Null when no such bank is cached. */
    std::unique_ptr<juce::XmlElement> createBankXml(juce::int64 bankId, bool inlineXml) const;

    /** The usable (checked, upgraded, converted) element, or null. */
    std::unique_ptr<juce::XmlElement> upgradePresetXml(std::unique_ptr<juce::XmlElement>,
                                                       const juce::String& sourceName);
    std::optional<PresetData> parsePresetXml(std::unique_ptr<juce::XmlElement>,
                                             const juce::String& sourceName);
    std::unique_ptr<juce::XmlElement> upgradeBankXml(std::unique_ptr<juce::XmlElement>,
                                                     const juce::String& sourceName, bool notify);
    std::optional<BankData> parseBankXml(std::unique_ptr<juce::XmlElement>,
                                         const juce::String& sourceName, bool notify);

    bool importPreset(bool insert, int bank, int preset, std::unique_ptr<juce::XmlElement>,
                      const juce::String& sourceName, bool notify);
    bool importBank(int insertIndex, std::unique_ptr<juce::XmlElement>,
                    const juce::String& sourceName, bool notify);
    /** Appends the factory banks made after this database's user version, then sets the user
        version to targetVersionCode. Returns the number of such banks, 0 when up to date, -1
        when it cannot run. */
    int importNewFactoryBanks(PresetManager& factory, int targetVersionCode, bool notify);

private:
    struct BankEntry
    {
        juce::String name;
        int createdWithVersionCode = 0;
        juce::String allowCondition;
        bool allowed = true;
        juce::Array<juce::int64> presetIds;
    };

    struct PresetEntry
    {
        juce::String name;
        juce::int64 contentId = 0;
        int flag = 0;
    };

    bool isFixedSlotMode() const noexcept { return presetsPerBank > 0; }
    bool canEdit() const;
    bool openLocked(bool readWrite);
    /** PRAGMA quick_check: false for a damaged file, which then takes the damaged-file road. */
    bool passesQuickCheck();
    bool repairFixedSlots();
    void closeConnection();
    /** Runs row statements in one transaction; on any failure rolls back, reloads the cache
        and returns false. */
    bool runEdit(const std::function<void()>& statements);

    const BankEntry* findBank(int bank) const;
    const PresetEntry* findPresetEntry(int bank, int preset) const;
    juce::int64 slotPresetId(int bank, int preset) const;

    // The member templates are defined in PresetManager.cpp, their only user.
    /** Sends the action message (id and numbers joined by ";") and calls the listener
        operation with the same numbers on every listener. */
    template <typename... Numbers>
    void announce(const char* messageId, void (Listener::*change)(PresetManager&, Numbers...),
                  Numbers... numbers);
    /** An edit's common tail: runEdit, then the cache reload when asked and, with notify, the
        announcement. False, with nothing announced, when the transaction failed. The caller
        holds the write lock and has made its checks. */
    template <typename... Numbers>
    bool commitEdit(const std::function<void()>& statements, bool reload, bool notify,
                    const char* messageId, void (Listener::*change)(PresetManager&, Numbers...),
                    Numbers... numbers);
    /** Sets one field of a filled slot with its row statement: false for an empty slot, true
        without an edit when the field already holds the value. */
    template <typename Value, typename RowValue>
    bool setFilledPresetField(int bank, int preset, Value PresetEntry::*field, const Value& value,
                              bool (PresetManager::*setRow)(juce::int64, RowValue), bool notify);
    /** The converter registered under the product name, or null. */
    ContentConverter* findContentConverter(const juce::String& foreignProductName) const;
    /** Converts a "preset" element of a foreign product with its registered converter. */
    bool convertForeignPreset(juce::XmlElement& preset) const;

    // Row statements; true (or a row id above 0) on success.
    juce::int64 insertBankRow(int bankIndex, const juce::String& name, int createdWithVersionCode,
                              const juce::String& allowCondition);
    bool deleteBankRow(juce::int64 bankId);
    bool setBankIndexRow(juce::int64 bankId, int bankIndex);
    bool setBankNameRow(juce::int64 bankId, const juce::String& name);
    bool shiftBankIndices(bool up, int from, bool fromInclusive, int to, bool toInclusive);
    juce::int64 insertPresetRow(juce::int64 bankId, int presetIndex, const juce::String& name,
                                int flag, juce::int64 contentId);
    /** Empty name, flag 0, no content. */
    juce::int64 insertEmptyPresetRow(juce::int64 bankId, int presetIndex);
    bool deletePresetRow(juce::int64 presetId);
    bool deleteBankPresetRows(juce::int64 bankId);
    bool setPresetIndexRow(juce::int64 presetId, int presetIndex);
    bool setPresetNameRow(juce::int64 presetId, const juce::String& name);
    bool setPresetFlagRow(juce::int64 presetId, int flag);
    bool setPresetContentIdRow(juce::int64 presetId, juce::int64 contentId);
    /** Name empty, flag 0, contentid NULL: the row of an empty slot. */
    void emptyPresetRow(juce::int64 presetId);
    bool shiftPresetIndices(bool up, juce::int64 bankId, int from, bool fromInclusive, int to,
                            bool toInclusive);
    juce::int64 insertContent(const juce::MemoryBlock& content);
    bool deleteContentRow(juce::int64 contentId);
    bool runStatement(const char* sqlText, const juce::Array<juce::var>& values);
    juce::int64 insertRow(const char* sqlText, const juce::Array<juce::var>& values);

    const juce::String productName;
    const int presetsPerBank;
    const juce::File databaseFile;
    sqlite3* connection = nullptr;
    bool writable = false;
    int busyTimeoutMs = defaultBusyTimeoutMs;
    int cachedUserVersion = -1;
    std::map<juce::int64, BankEntry> bankMap;
    std::map<juce::int64, PresetEntry> presetMap;
    juce::Array<juce::int64> bankOrder;
    juce::ReadWriteLock lock;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<XmlUpgrader> xmlUpgrader;
    std::map<juce::String, std::unique_ptr<ContentConverter>> contentConverters;
    std::unique_ptr<AllowConditionEvaluator> allowConditionEvaluator;
    std::unique_ptr<ContentSanitiser> contentSanitiser;
    bool statementFailed = false; // set by a failing row statement inside runEdit

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetManager)
};
} // namespace kp
