#include "framework/presets/PresetManager.h"

#include "framework/presets/BinaryXml.h"
#include "framework/presets/DelimitedMessage.h"
#include "framework/presets/PresetXml.h"
#include "framework/presets/SqlStatement.h"

#include <sqlite3.h>

namespace kp
{
const char* const PresetManager::messageDatabaseOpened = "pm_do";
const char* const PresetManager::messageDatabaseClosed = "pm_dc";
const char* const PresetManager::messageBankInserted = "pm_bi";
const char* const PresetManager::messageBankDeleted = "pm_bd";
const char* const PresetManager::messageBankChanged = "pm_bh";
const char* const PresetManager::messageBankMoved = "pm_bm";
const char* const PresetManager::messagePresetInserted = "pm_pi";
const char* const PresetManager::messagePresetDeleted = "pm_pd";
const char* const PresetManager::messagePresetChanged = "pm_ph";
const char* const PresetManager::messagePresetMoved = "pm_pm";

namespace
{
const char* const createBanksTable =
    "CREATE TABLE banks(bankid INTEGER PRIMARY KEY,bankindex INTEGER NOT NULL,name VARCHAR(255) "
    "NOT NULL,created_with_version_code INTEGER NOT NULL,allow_condition TEXT NOT NULL DEFAULT '')";
const char* const createContentsTable =
    "CREATE TABLE presetcontents(contentid INTEGER PRIMARY KEY,content BLOB NOT NULL)";
const char* const createPresetsTable =
    "CREATE TABLE presets(presetid INTEGER PRIMARY KEY,bankid INTEGER NOT NULL,presetindex "
    "INTEGER NOT NULL,name VARCHAR(255) NOT NULL,flag INTEGER DEFAULT 0,contentid INTEGER,FOREIGN "
    "KEY(bankid) REFERENCES banks(bankid) DEFERRABLE INITIALLY DEFERRED,FOREIGN KEY(contentid) "
    "REFERENCES presetcontents(contentid) DEFERRABLE INITIALLY DEFERRED)";

const juce::String& emptyText()
{
    static const juce::String empty;
    return empty;
}

/** Orders BEGIN and END of every manager in the process. */
juce::CriticalSection& getTransactionMutex()
{
    static juce::CriticalSection mutex;
    return mutex;
}

/** One SQL transaction on a connection. The process-wide mutex is held only while BEGIN and
    END run. The transaction ends only through commit(); a scope left without it rolls back. */
class _ScopedTransaction
{
public:
    explicit _ScopedTransaction(sqlite3* db) : connection(db)
    {
        const juce::ScopedLock sl(getTransactionMutex());
        begun = SqlStatement::execute(connection, "BEGIN TRANSACTION");
    }

    ~_ScopedTransaction()
    {
        if (begun && !ended)
            rollBack();
    }

    bool hasBegun() const noexcept { return begun; }

    /** Ends the transaction; true when its changes are in the file. A failed END is rolled
        back, so no later statement runs inside a dead transaction. */
    bool commit()
    {
        if (!begun || ended)
            return false;

        ended = true;
        bool committed;
        {
            const juce::ScopedLock sl(getTransactionMutex());
            committed = SqlStatement::execute(connection, "END TRANSACTION");
        }

        if (!committed)
            rollBack();

        return committed;
    }

    void rollBack()
    {
        ended = true;

        if (sqlite3_get_autocommit(connection) == 0)
            SqlStatement::execute(connection, "ROLLBACK");
    }

private:
    sqlite3* connection;
    bool begun = false;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE(_ScopedTransaction)
};

} // namespace

template <typename... Numbers>
void PresetManager::announce(const char* messageId,
                             void (Listener::*change)(PresetManager&, Numbers...),
                             Numbers... numbers)
{
    DelimitedMessage message(messageSeparator);
    message.add(messageId);
    (message.add(numbers), ...);

    sendActionMessage(message.toString());
    listeners.call([&](Listener& l) { (l.*change)(*this, numbers...); });
}

//==============================================================================
PresetManager::PresetManager(const juce::String& productNameToUse, int presetsPerBankToUse,
                             const juce::File& file)
    : productName(productNameToUse), presetsPerBank(presetsPerBankToUse), databaseFile(file)
{
}

PresetManager::~PresetManager()
{
    contentConverters.clear();
    close(true);
    allowConditionEvaluator.reset();
    xmlUpgrader.reset();
}

bool PresetManager::createDatabase(const juce::File& file)
{
    const auto existed = file.exists();
    sqlite3* db = nullptr;
    auto ok = sqlite3_open_v2(file.getFullPathName().toRawUTF8(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;

    for (const auto* text : {"PRAGMA foreign_keys = 1", "PRAGMA user_version = 0", createBanksTable,
                             createContentsTable, createPresetsTable})
        ok = ok && SqlStatement::execute(db, text);

    sqlite3_close_v2(db);

    // A half-made new file would pass later "missing or empty" tests and never be replaced.
    if (!ok && !existed)
        file.deleteFile();

    return ok;
}

bool PresetManager::open(bool readWrite, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!openLocked(readWrite))
    {
        writable = false;
        closeConnection();
        return false;
    }

    if (notify)
        announce(messageDatabaseOpened, &Listener::presetDatabaseOpened);

    return true;
}

bool PresetManager::openLocked(bool readWrite)
{
    closeConnection();

    const auto flags = readWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;

    if (sqlite3_open_v2(databaseFile.getFullPathName().toRawUTF8(), &connection, flags, nullptr) !=
        SQLITE_OK)
        return false;

    writable = readWrite;
    cachedUserVersion = -1;

    if (connection == nullptr)
        return false;

    cachedUserVersion = readUserVersion();

    if (cachedUserVersion < 0)
        return false;

    if (readWrite)
    {
        // A zero-length file holds no database; the write test would turn it into one and it
        // would no longer count as empty for the start-up's seeding.
        if (databaseFile.existsAsFile() &&
            (databaseFile.getSize() == 0 || !databaseFile.hasWriteAccess()))
            return false;

        if (!writeUserVersion(cachedUserVersion))
            return false;
    }

    if (!hasColumn(connection, "banks", "created_with_version_code"))
        SqlStatement::execute(connection, ("ALTER TABLE banks ADD COLUMN created_with_version_code "
                                           "INTEGER NOT NULL DEFAULT '" +
                                           juce::String(currentVersionCode) + "'")
                                              .toRawUTF8());

    if (!hasColumn(connection, "banks", "allow_condition"))
        SqlStatement::execute(
            connection, "ALTER TABLE banks ADD COLUMN allow_condition TEXT NOT NULL DEFAULT ''");

    if (isFixedSlotMode() && !repairFixedSlots())
        return false;

    SqlStatement::execute(connection, "PRAGMA foreign_keys = 1");
    return reloadCache();
}

bool PresetManager::repairFixedSlots()
{
    SqlStatement banks(connection, "SELECT bankid FROM banks");

    if (!banks.isValid())
        return false;

    juce::Array<juce::int64> badRows;

    while (banks.next())
    {
        const auto bankId = banks.getInt64(0);
        SqlStatement presets(
            connection, "SELECT presetid, presetindex, contentid FROM presets WHERE bankid = ?1");

        if (!presets.bind(1, bankId).isValid())
            return false;

        std::vector<bool> seen((size_t)presetsPerBank, false);

        while (presets.next())
        {
            const auto index = presets.getInt64(1);

            if (index < 0 || index >= presetsPerBank || seen[(size_t)index])
            {
                if (!writable)
                    return false;

                badRows.add(presets.getInt64(0));
            }
            else
            {
                seen[(size_t)index] = true;
            }
        }

        for (int index = 0; index < presetsPerBank; ++index)
        {
            if (seen[(size_t)index])
                continue;

            if (!writable)
                return false;

            insertEmptyPresetRow(bankId, index);
        }
    }

    for (auto presetId : badRows)
        deletePresetRow(presetId);

    return true;
}

void PresetManager::close(bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    writable = false;

    if (connection == nullptr)
        return;

    closeConnection();

    if (notify)
        announce(messageDatabaseClosed, &Listener::presetDatabaseClosed);
}

void PresetManager::closeConnection()
{
    if (connection != nullptr)
        sqlite3_close_v2(connection);

    connection = nullptr;
}

bool PresetManager::isOpen() const
{
    const juce::ScopedReadLock sl(lock);
    return connection != nullptr;
}

bool PresetManager::isWritable() const
{
    const juce::ScopedReadLock sl(lock);
    return writable && connection != nullptr;
}

int PresetManager::getCachedUserVersion() const
{
    const juce::ScopedReadLock sl(lock);
    return cachedUserVersion;
}

int PresetManager::readUserVersion()
{
    const juce::ScopedWriteLock sl(lock);
    SqlStatement statement(connection, "PRAGMA user_version;");
    auto version = -1;

    while (statement.next())
        version = statement.getInt(0);

    return statement.succeeded() ? version : -1;
}

bool PresetManager::writeUserVersion(int version)
{
    const juce::ScopedWriteLock sl(lock);
    return SqlStatement::execute(connection,
                                 ("PRAGMA user_version = " + juce::String(version)).toRawUTF8());
}

bool PresetManager::hasColumn(sqlite3* db, const char* table, const char* column)
{
    return SqlStatement(db, (juce::String("SELECT ") + column + " FROM " + table).toRawUTF8())
        .isValid();
}

void PresetManager::addListener(Listener* listener)
{
    listeners.add(listener);
}

void PresetManager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void PresetManager::setXmlUpgrader(std::unique_ptr<XmlUpgrader> upgrader)
{
    const juce::ScopedWriteLock sl(lock);
    xmlUpgrader = std::move(upgrader);
}

void PresetManager::addContentConverter(const juce::String& foreignProductName,
                                        std::unique_ptr<ContentConverter> converter)
{
    const juce::ScopedWriteLock sl(lock);
    contentConverters[foreignProductName] = std::move(converter);
}

void PresetManager::setAllowConditionEvaluator(std::unique_ptr<AllowConditionEvaluator> evaluator)
{
    const juce::ScopedWriteLock sl(lock);
    allowConditionEvaluator = std::move(evaluator);
}

void PresetManager::setContentSanitiser(std::unique_ptr<ContentSanitiser> sanitiser)
{
    const juce::ScopedWriteLock sl(lock);
    contentSanitiser = std::move(sanitiser);
}

//==============================================================================
const PresetManager::BankEntry* PresetManager::findBank(int bank) const
{
    if (connection == nullptr || !juce::isPositiveAndBelow(bank, bankOrder.size()))
        return nullptr;

    const auto found = bankMap.find(bankOrder.getUnchecked(bank));
    return found != bankMap.end() ? &found->second : nullptr;
}

juce::int64 PresetManager::slotPresetId(int bank, int preset) const
{
    const auto* entry = findBank(bank);

    if (entry == nullptr || !juce::isPositiveAndBelow(preset, entry->presetIds.size()))
        return 0;

    return entry->presetIds.getUnchecked(preset);
}

const PresetManager::PresetEntry* PresetManager::findPresetEntry(int bank, int preset) const
{
    const auto found = presetMap.find(slotPresetId(bank, preset));
    return found != presetMap.end() ? &found->second : nullptr;
}

int PresetManager::getNumBanks() const
{
    const juce::ScopedReadLock sl(lock);
    return connection != nullptr ? bankOrder.size() : 0;
}

const juce::String& PresetManager::getBankName(int bank) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findBank(bank);
    return entry != nullptr ? entry->name : emptyText();
}

juce::int64 PresetManager::getBankId(int bank) const
{
    const juce::ScopedReadLock sl(lock);
    return findBank(bank) != nullptr ? bankOrder.getUnchecked(bank) : -1;
}

int PresetManager::getBankCreatedWithVersionCode(int bank) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findBank(bank);
    return entry != nullptr ? entry->createdWithVersionCode : -1;
}

bool PresetManager::isBankAllowed(int bank) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findBank(bank);
    return entry != nullptr && entry->allowed;
}

bool PresetManager::isBankEmpty(int bank, bool namedBankCounts) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findBank(bank);

    if (entry == nullptr)
        return true;

    if (namedBankCounts && entry->name.isNotEmpty())
        return false;

    if (!isFixedSlotMode())
        return entry->presetIds.isEmpty();

    for (int preset = 0; preset < entry->presetIds.size(); ++preset)
        if (!isPresetEmpty(bank, preset))
            return false;

    return true;
}

int PresetManager::getNumPresets(int bank) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findBank(bank);
    return entry != nullptr ? entry->presetIds.size() : 0;
}

bool PresetManager::isPresetEmpty(int bank, int preset) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);
    return entry == nullptr || entry->contentId <= 0;
}

juce::String PresetManager::getPresetName(int bank, int preset) const
{
    return getPresetNameRef(bank, preset);
}

const juce::String& PresetManager::getPresetNameRef(int bank, int preset) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);
    return entry != nullptr ? entry->name : emptyText();
}

int PresetManager::getPresetFlag(int bank, int preset) const
{
    const juce::ScopedReadLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);
    return entry != nullptr ? entry->flag : 0;
}

juce::int64 PresetManager::getPresetId(int bank, int preset) const
{
    const juce::ScopedReadLock sl(lock);
    return findPresetEntry(bank, preset) != nullptr ? slotPresetId(bank, preset) : -1;
}

bool PresetManager::getPresetContent(int bank, int preset, juce::MemoryBlock& out) const
{
    const juce::ScopedReadLock sl(lock);
    return findPresetEntry(bank, preset) != nullptr &&
           readPresetContentById(slotPresetId(bank, preset), out);
}

bool PresetManager::readPresetContentById(juce::int64 presetId, juce::MemoryBlock& out) const
{
    const juce::ScopedReadLock sl(lock);
    const auto found = presetMap.find(presetId);

    if (connection == nullptr || found == presetMap.end() || found->second.contentId <= 0)
        return false;

    SqlStatement statement(connection, "SELECT content FROM presetcontents WHERE contentid = ?1");

    if (!statement.bind(1, found->second.contentId).next())
        return false;

    statement.copyBlob(0, out);
    return true;
}

bool PresetManager::findPreset(juce::int64 presetId, int& bank, int& preset) const
{
    const juce::ScopedReadLock sl(lock);

    if (connection == nullptr)
        return false;

    for (int b = 0; b < bankOrder.size(); ++b)
    {
        if (const auto* entry = findBank(b))
        {
            const auto slot = entry->presetIds.indexOf(presetId);

            if (slot >= 0)
            {
                bank = b;
                preset = slot;
                return true;
            }
        }
    }

    return false;
}

//==============================================================================
bool PresetManager::canEdit() const
{
    return connection != nullptr && writable;
}

bool PresetManager::runEdit(const std::function<void()>& statements)
{
    {
        _ScopedTransaction transaction(connection);

        if (transaction.hasBegun())
        {
            statementFailed = false;
            statements();

            if (!statementFailed && transaction.commit())
                return true;
        }
    }

    // Rolled back (or never begun): the cache shows what the file holds.
    reloadCache();
    return false;
}

template <typename... Numbers>
bool PresetManager::commitEdit(const std::function<void()>& statements, bool reload, bool notify,
                               const char* messageId,
                               void (Listener::*change)(PresetManager&, Numbers...),
                               Numbers... numbers)
{
    if (!runEdit(statements))
        return false;

    if (reload)
        reloadCache();

    if (notify)
        announce(messageId, change, numbers...);

    return true;
}

template <typename Value, typename RowValue>
bool PresetManager::setFilledPresetField(int bank, int preset, Value PresetEntry::*field,
                                         const Value& value,
                                         bool (PresetManager::*setRow)(juce::int64, RowValue),
                                         bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);

    if (!canEdit() || entry == nullptr || entry->contentId <= 0)
        return false;

    if (entry->*field == value)
        return true;

    const auto presetId = slotPresetId(bank, preset);
    return commitEdit([&] { (this->*setRow)(presetId, value); }, true, notify, messagePresetChanged,
                      &Listener::presetChanged, bank, preset);
}

bool PresetManager::insertBank(int bank, const juce::String& name,
                               const juce::String& allowCondition, bool notify)
{
    BankData data;
    data.name = name;
    data.allowCondition = allowCondition;
    return insertBankData(bank, data, notify);
}

bool PresetManager::insertBankData(int bank, const BankData& data, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit())
        return false;

    const auto slotLimit = isFixedSlotMode() ? presetsPerBank - 1 : maxImportSlotIndex;

    if (!data.presets.empty() &&
        (data.presets.begin()->first < 0 || data.presets.rbegin()->first > slotLimit))
        return false;

    const auto index = bank < 0 ? bankOrder.size() : juce::jmin(bank, bankOrder.size());

    return commitEdit(
        [&]
        {
            shiftBankIndices(true, index, true, -1, false);
            const auto bankId =
                insertBankRow(index, data.name, data.createdWithVersionCode, data.allowCondition);
            int nextSlot = 0;

            for (const auto& [slot, preset] : data.presets)
            {
                for (; nextSlot < slot; ++nextSlot)
                    insertEmptyPresetRow(bankId, nextSlot);

                insertPresetRow(bankId, slot, preset.name, preset.flag,
                                insertContent(preset.content));
                nextSlot = slot + 1;
            }

            for (; nextSlot < presetsPerBank; ++nextSlot)
                insertEmptyPresetRow(bankId, nextSlot);
        },
        true, notify, messageBankInserted, &Listener::bankInserted, index);
}

bool PresetManager::deleteBank(int bank, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findBank(bank);

    if (!canEdit() || entry == nullptr)
        return false;

    const auto bankId = bankOrder.getUnchecked(bank);

    return commitEdit(
        [&]
        {
            for (auto presetId : entry->presetIds)
            {
                const auto found = presetMap.find(presetId);

                if (found != presetMap.end() && found->second.contentId > 0)
                    deleteContentRow(found->second.contentId);
            }

            deleteBankPresetRows(bankId);
            deleteBankRow(bankId);
            shiftBankIndices(false, bank, false, -1, false);
        },
        true, notify, messageBankDeleted, &Listener::bankDeleted, bank);
}

bool PresetManager::moveBank(int fromBank, int toBank, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit() || fromBank == toBank || findBank(fromBank) == nullptr ||
        findBank(toBank) == nullptr)
        return false;

    const auto bankId = bankOrder.getUnchecked(fromBank);

    return commitEdit(
        [&]
        {
            if (fromBank < toBank)
                shiftBankIndices(false, fromBank, false, toBank, true);
            else
                shiftBankIndices(true, toBank, true, fromBank, false);

            setBankIndexRow(bankId, toBank);
        },
        true, notify, messageBankMoved, &Listener::bankMoved, fromBank, toBank);
}

bool PresetManager::setBankName(int bank, const juce::String& name, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findBank(bank);

    if (!canEdit() || entry == nullptr)
        return false;

    if (entry->name == name)
        return true;

    const auto bankId = bankOrder.getUnchecked(bank);
    return commitEdit([&] { setBankNameRow(bankId, name); }, true, notify, messageBankChanged,
                      &Listener::bankChanged, bank);
}

bool PresetManager::insertPreset(int bank, int preset, const juce::String& name, int flag,
                                 const juce::MemoryBlock* content, bool reload, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findBank(bank);

    if (!canEdit() || entry == nullptr)
        return false;

    const auto bankId = bankOrder.getUnchecked(bank);
    const auto count = entry->presetIds.size();
    const auto index = preset < 0 ? count : juce::jmin(preset, count);

    return commitEdit(
        [&]
        {
            shiftPresetIndices(true, bankId, index, true, -1, false);
            const auto contentId = content != nullptr ? insertContent(*content) : 0;
            insertPresetRow(bankId, index, name, flag, contentId);
        },
        reload, notify, messagePresetInserted, &Listener::presetInserted, bank, index);
}

bool PresetManager::insertEmptyPreset(int bank, int preset, bool notify)
{
    return !isFixedSlotMode() && insertPreset(bank, preset, {}, 0, nullptr, true, notify);
}

bool PresetManager::removePreset(int bank, int preset, bool reload, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);

    if (!canEdit() || entry == nullptr)
        return false;

    const auto bankId = bankOrder.getUnchecked(bank);
    const auto presetId = slotPresetId(bank, preset);
    const auto contentId = entry->contentId;

    return commitEdit(
        [&]
        {
            if (contentId > 0)
                deleteContentRow(contentId);

            deletePresetRow(presetId);
            shiftPresetIndices(false, bankId, preset, false, -1, false);
        },
        reload, notify, messagePresetDeleted, &Listener::presetDeleted, bank, preset);
}

bool PresetManager::deletePreset(int bank, int preset, bool notify)
{
    return !isFixedSlotMode() && removePreset(bank, preset, true, notify);
}

bool PresetManager::setPreset(int bank, int preset, const juce::String& name, int flag,
                              const juce::MemoryBlock* content, bool reload, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);

    if (!canEdit() || entry == nullptr)
        return false;

    const auto presetId = slotPresetId(bank, preset);
    const auto oldContentId = entry->contentId;

    return commitEdit(
        [&]
        {
            if (oldContentId > 0)
                deleteContentRow(oldContentId);

            if (content != nullptr)
            {
                setPresetContentIdRow(presetId, insertContent(*content));
                setPresetNameRow(presetId, name);
                setPresetFlagRow(presetId, flag);
            }
            else
            {
                emptyPresetRow(presetId);
            }
        },
        reload, notify, messagePresetChanged, &Listener::presetChanged, bank, preset);
}

bool PresetManager::clearPreset(int bank, int preset, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit() || findBank(bank) == nullptr ||
        !juce::isPositiveAndBelow(preset, getNumPresets(bank)))
        return false;

    const auto* entry = findPresetEntry(bank, preset);

    if (entry == nullptr || entry->contentId <= 0)
        return true;

    const auto presetId = slotPresetId(bank, preset);
    const auto oldContentId = entry->contentId;

    return commitEdit(
        [&]
        {
            emptyPresetRow(presetId);
            deleteContentRow(oldContentId);
        },
        true, notify, messagePresetChanged, &Listener::presetChanged, bank, preset);
}

bool PresetManager::movePreset(int bank, int fromPreset, int toPreset, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit() || fromPreset == toPreset || findPresetEntry(bank, fromPreset) == nullptr ||
        !juce::isPositiveAndBelow(toPreset, getNumPresets(bank)))
        return false;

    const auto bankId = bankOrder.getUnchecked(bank);
    const auto presetId = slotPresetId(bank, fromPreset);

    return commitEdit(
        [&]
        {
            if (fromPreset < toPreset)
                shiftPresetIndices(false, bankId, fromPreset, false, toPreset, true);
            else
                shiftPresetIndices(true, bankId, toPreset, true, fromPreset, false);

            setPresetIndexRow(presetId, toPreset);
        },
        true, notify, messagePresetMoved, &Listener::presetMoved, bank, fromPreset, toPreset);
}

bool PresetManager::setPresetContent(int bank, int preset, const juce::MemoryBlock& content,
                                     bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto* entry = findPresetEntry(bank, preset);

    if (!canEdit() || entry == nullptr)
        return false;

    const auto presetId = slotPresetId(bank, preset);
    const auto oldContentId = entry->contentId;

    return commitEdit(
        [&]
        {
            setPresetContentIdRow(presetId, insertContent(content));

            if (oldContentId > 0)
                deleteContentRow(oldContentId);
        },
        true, notify, messagePresetChanged, &Listener::presetChanged, bank, preset);
}

bool PresetManager::setPresetName(int bank, int preset, const juce::String& name, bool notify)
{
    return setFilledPresetField(bank, preset, &PresetEntry::name, name,
                                &PresetManager::setPresetNameRow, notify);
}

bool PresetManager::setPresetFlag(int bank, int preset, int flag, bool notify)
{
    return setFilledPresetField(bank, preset, &PresetEntry::flag, flag,
                                &PresetManager::setPresetFlagRow, notify);
}

bool PresetManager::storePresetData(bool insert, int bank, int preset, const PresetData& data,
                                    bool notify)
{
    if (!insert)
        return setPreset(bank, preset, data.name, data.flag, &data.content, true, notify);

    return !isFixedSlotMode() &&
           insertPreset(bank, preset, data.name, data.flag, &data.content, true, notify);
}

//==============================================================================
bool PresetManager::reloadCache()
{
    const juce::ScopedWriteLock sl(lock);
    bankMap.clear();
    presetMap.clear();
    bankOrder.clearQuick();

    SqlStatement count(connection, "SELECT COUNT(1) FROM banks");

    if (!count.next())
        return false;

    bankOrder.ensureStorageAllocated(count.getInt(0));

    // One grouped count instead of one count per bank: the same slot counts without scanning
    // the presets table once per bank.
    std::map<juce::int64, int> presetCounts;
    SqlStatement counts(connection, "SELECT bankid, COUNT(1) FROM presets GROUP BY bankid");

    while (counts.next())
        presetCounts[counts.getInt64(0)] = counts.getInt(1);

    if (!counts.succeeded())
        return false;

    SqlStatement banks(connection, "SELECT bankid, bankindex, name, created_with_version_code, "
                                   "allow_condition FROM banks ORDER BY bankindex, bankid");

    if (!banks.isValid())
        return false;

    juce::Array<juce::int64> misplacedBanks;

    while (banks.next())
    {
        const auto bankId = banks.getInt64(0);
        BankEntry entry;
        entry.name = banks.getText(2);
        entry.createdWithVersionCode = banks.getInt(3);
        entry.allowCondition = banks.getText(4);
        entry.presetIds.insertMultiple(0, 0,
                                       isFixedSlotMode() ? presetsPerBank : presetCounts[bankId]);

        if (banks.getInt64(1) != bankOrder.size() && writable)
            misplacedBanks.add(bankId);

        bankOrder.add(bankId);
        bankMap.emplace(bankId, std::move(entry));
    }

    // A damaged file stops the bank list with an error instead of at its end.
    if (!banks.succeeded())
        return false;

    for (auto bankId : misplacedBanks)
        setBankIndexRow(bankId, bankOrder.indexOf(bankId));

    SqlStatement presets(
        connection, "SELECT presetid, bankid, presetindex, name, contentid, flag FROM presets");

    if (!presets.isValid())
        return false;

    while (presets.next())
    {
        const auto presetId = presets.getInt64(0);
        PresetEntry entry;

        if (!presets.isNull(4))
        {
            entry.contentId = presets.getInt64(4);
            entry.name = presets.getText(3);
            entry.flag = presets.getInt(5);
        }

        presetMap.emplace(presetId, std::move(entry));

        const auto bank = bankMap.find(presets.getInt64(1));
        const auto slot = presets.getInt64(2);

        if (bank != bankMap.end() &&
            juce::isPositiveAndBelow(slot, (juce::int64)bank->second.presetIds.size()))
            bank->second.presetIds.set((int)slot, presetId);
    }

    if (!presets.succeeded())
        return false;

    updateBankAllowances(true);
    return true;
}

bool PresetManager::updateBankAllowances(bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    bool changed = false;

    for (auto& [bankId, entry] : bankMap)
    {
        const auto allowed = allowConditionEvaluator == nullptr ||
                             allowConditionEvaluator->evaluate(entry.allowCondition);
        changed = changed || allowed != entry.allowed;
        entry.allowed = allowed;
    }

    if (changed && notify)
        listeners.call([this](Listener& l) { l.bankAllowancesChanged(*this); });

    return changed;
}

//==============================================================================
bool PresetManager::runStatement(const char* sqlText, const juce::Array<juce::var>& values)
{
    const juce::ScopedWriteLock sl(lock);
    SqlStatement statement(connection, sqlText);
    int index = 0;

    for (const auto& value : values)
    {
        ++index;

        if (value.isVoid())
            statement.bindNull(index);
        else if (value.isString())
            statement.bind(index, value.toString());
        else if (const auto* blob = value.getBinaryData())
            statement.bind(index, *blob);
        else
            statement.bind(index, (juce::int64)value);
    }

    const auto ok = statement.isValid() && statement.run();
    statementFailed = statementFailed || !ok;
    return ok;
}

juce::int64 PresetManager::insertRow(const char* sqlText, const juce::Array<juce::var>& values)
{
    const juce::ScopedWriteLock sl(lock);
    return runStatement(sqlText, values) ? (juce::int64)sqlite3_last_insert_rowid(connection) : 0;
}

juce::int64 PresetManager::insertBankRow(int bankIndex, const juce::String& name,
                                         int createdWithVersionCode,
                                         const juce::String& allowCondition)
{
    return insertRow("INSERT INTO banks (bankindex, name, created_with_version_code, "
                     "allow_condition) VALUES (?1, ?2, ?3, ?4)",
                     {bankIndex, name, createdWithVersionCode, allowCondition});
}

bool PresetManager::deleteBankRow(juce::int64 bankId)
{
    return runStatement("DELETE FROM banks WHERE bankid = ?1", {bankId});
}

bool PresetManager::setBankIndexRow(juce::int64 bankId, int bankIndex)
{
    return runStatement("UPDATE banks SET bankindex = ?1 WHERE bankid = ?2", {bankIndex, bankId});
}

bool PresetManager::setBankNameRow(juce::int64 bankId, const juce::String& name)
{
    return runStatement("UPDATE banks SET name = ?1 WHERE bankid = ?2", {name, bankId});
}

namespace
{
/** Appends " AND <column> >= ?n" style bounds of an index shift to text, and their values to
    values; the operators are program constants. */
void addShiftBounds(juce::String& text, juce::Array<juce::var>& values, const char* column,
                    int from, bool fromInclusive, int to, bool toInclusive)
{
    if (from >= 0)
    {
        values.add(from);
        text << " AND " << column << (fromInclusive ? " >= " : " > ") << "?" << values.size();
    }

    if (to >= 0)
    {
        values.add(to);
        text << " AND " << column << (toInclusive ? " <= " : " < ") << "?" << values.size();
    }
}
} // namespace

bool PresetManager::shiftBankIndices(bool up, int from, bool fromInclusive, int to,
                                     bool toInclusive)
{
    juce::String text("UPDATE banks SET ");
    text << (up ? "bankindex = bankindex + 1" : "bankindex = bankindex - 1") << " WHERE 1 ";
    juce::Array<juce::var> values;
    addShiftBounds(text, values, "bankindex", from, fromInclusive, to, toInclusive);
    return runStatement(text.toRawUTF8(), values);
}

juce::int64 PresetManager::insertPresetRow(juce::int64 bankId, int presetIndex,
                                           const juce::String& name, int flag,
                                           juce::int64 contentId)
{
    return insertRow(
        "INSERT INTO presets (bankid, presetindex, name, flag, contentid) VALUES (?1, "
        "?2, ?3, ?4, ?5)",
        {bankId, presetIndex, name, flag, contentId != 0 ? juce::var(contentId) : juce::var()});
}

juce::int64 PresetManager::insertEmptyPresetRow(juce::int64 bankId, int presetIndex)
{
    return insertPresetRow(bankId, presetIndex, {}, 0, 0);
}

bool PresetManager::deletePresetRow(juce::int64 presetId)
{
    return runStatement("DELETE FROM presets WHERE presetid = ?1", {presetId});
}

bool PresetManager::deleteBankPresetRows(juce::int64 bankId)
{
    return runStatement("DELETE FROM presets WHERE bankid = ?1", {bankId});
}

bool PresetManager::setPresetIndexRow(juce::int64 presetId, int presetIndex)
{
    return runStatement("UPDATE presets SET presetindex = ?1 WHERE presetid = ?2",
                        {presetIndex, presetId});
}

bool PresetManager::setPresetNameRow(juce::int64 presetId, const juce::String& name)
{
    return runStatement("UPDATE presets SET name = ?1 WHERE presetid = ?2", {name, presetId});
}

bool PresetManager::setPresetFlagRow(juce::int64 presetId, int flag)
{
    return runStatement("UPDATE presets SET flag = ?1 WHERE presetid = ?2", {flag, presetId});
}

bool PresetManager::setPresetContentIdRow(juce::int64 presetId, juce::int64 contentId)
{
    return runStatement("UPDATE presets SET contentid = ?1 WHERE presetid = ?2",
                        {contentId == -1 ? juce::var() : juce::var(contentId), presetId});
}

void PresetManager::emptyPresetRow(juce::int64 presetId)
{
    setPresetNameRow(presetId, {});
    setPresetFlagRow(presetId, 0);
    setPresetContentIdRow(presetId, -1);
}

bool PresetManager::shiftPresetIndices(bool up, juce::int64 bankId, int from, bool fromInclusive,
                                       int to, bool toInclusive)
{
    juce::String text("UPDATE presets SET ");
    text << (up ? "presetindex = presetindex + 1" : "presetindex = presetindex - 1")
         << " WHERE bankId = ?1";
    juce::Array<juce::var> values{bankId};
    addShiftBounds(text, values, "presetindex", from, fromInclusive, to, toInclusive);
    return runStatement(text.toRawUTF8(), values);
}

juce::int64 PresetManager::insertContent(const juce::MemoryBlock& content)
{
    return insertRow("INSERT INTO presetcontents (content) VALUES (?1)", {juce::var(content)});
}

bool PresetManager::deleteContentRow(juce::int64 contentId)
{
    return runStatement("DELETE FROM presetcontents WHERE contentid = ?1", {contentId});
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::presetDataToXml(const PresetData& data,
                                                                 bool inlineXml)
{
    return PresetXml::fromPresetData(data, inlineXml);
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXmlById(juce::int64 presetId,
                                                                     bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);
    const auto found = presetMap.find(presetId);

    if (found == presetMap.end() || found->second.contentId <= 0)
        return {};

    PresetData data{found->second.name, found->second.flag, {}, productName};

    if (!readPresetContentById(presetId, data.content))
        return {};

    return presetDataToXml(data, inlineXml);
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml(int bank, int preset,
                                                                 bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);

    if (connection == nullptr)
        return {};

    return createPresetXmlById(slotPresetId(bank, preset), inlineXml);
}

std::unique_ptr<juce::XmlElement> PresetManager::createBankXml(juce::int64 bankId,
                                                               bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);
    const auto found = bankMap.find(bankId);

    if (connection == nullptr || found == bankMap.end())
        return {};

    const auto& entry = found->second;
    auto element = std::make_unique<juce::XmlElement>(PresetXml::bankTag);
    element->setAttribute(PresetXml::formatVersionAttribute, managerFormatVersion);
    element->setAttribute(PresetXml::nameAttribute, entry.name);
    element->setAttribute(PresetXml::productNameAttribute, productName);
    element->setAttribute(PresetXml::createdWithAttribute, entry.createdWithVersionCode);
    element->setAttribute(PresetXml::allowConditionAttribute, entry.allowCondition);

    for (int slot = 0; slot < entry.presetIds.size(); ++slot)
    {
        if (auto preset = createPresetXmlById(entry.presetIds.getUnchecked(slot), inlineXml))
        {
            preset->setAttribute(PresetXml::indexAttribute, slot);
            element->addChildElement(preset.release());
        }
    }

    return element;
}

bool PresetManager::convertForeignPreset(juce::XmlElement& preset) const
{
    const auto found =
        contentConverters.find(preset.getStringAttribute(PresetXml::productNameAttribute));

    if (found == contentConverters.end() || found->second == nullptr)
        return false;

    juce::MemoryBlock content;
    PresetXml::decodeContent(preset.getStringAttribute(PresetXml::contentAttribute), content);
    const auto converted = found->second->convert(content);

    if (!converted.has_value())
        return false;

    preset.setAttribute(PresetXml::productNameAttribute, productName);
    preset.setAttribute(PresetXml::contentAttribute, PresetXml::encodeContent(*converted));
    return true;
}

std::unique_ptr<juce::XmlElement>
PresetManager::upgradePresetXml(std::unique_ptr<juce::XmlElement> xml,
                                const juce::String& sourceName)
{
    const juce::ScopedWriteLock sl(lock);

    if (xml == nullptr)
        return {};

    if (xmlUpgrader != nullptr)
    {
        const auto check = xmlUpgrader->checkPresetXml(*this, *xml, sourceName);

        if (check.needsUpgrade && !xml->hasAttribute(PresetXml::formatVersionAttribute))
            if ((xml = xmlUpgrader->upgradePresetXml(*xml, sourceName, check.value)) == nullptr)
                return {};
    }

    if (PresetXml::checkPresetElement(*xml).failed())
        return {};

    if (xml->getStringAttribute(PresetXml::productNameAttribute) != productName &&
        !convertForeignPreset(*xml))
        return {};

    return xml;
}

std::optional<PresetManager::PresetData>
PresetManager::parsePresetXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName)
{
    const juce::ScopedWriteLock sl(lock);
    xml = upgradePresetXml(std::move(xml), sourceName);

    if (xml == nullptr)
        return std::nullopt;

    auto data = PresetXml::readPresetData(*xml);

    if (!data.has_value() || data->productName != productName)
        return std::nullopt;

    if (contentSanitiser != nullptr)
        contentSanitiser->sanitise(data->content);

    return data;
}

std::unique_ptr<juce::XmlElement>
PresetManager::upgradeBankXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName,
                              bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (xml == nullptr)
        return {};

    if (xmlUpgrader != nullptr)
    {
        const auto check = xmlUpgrader->checkBankXml(*this, *xml, sourceName, notify);

        if (check.needsUpgrade && !xml->hasAttribute(PresetXml::formatVersionAttribute))
            if ((xml = xmlUpgrader->upgradeBankXml(*xml, sourceName, check.value)) == nullptr)
                return {};
    }

    if (PresetXml::checkBankElement(*xml).failed())
        return {};

    if (xml->getStringAttribute(PresetXml::productNameAttribute) != productName)
    {
        const auto found =
            contentConverters.find(xml->getStringAttribute(PresetXml::productNameAttribute));

        if (found == contentConverters.end() || found->second == nullptr)
            return {};

        for (auto* child : xml->getChildWithTagNameIterator(PresetXml::presetTag))
            if (!convertForeignPreset(*child))
                return {};

        xml->setAttribute(PresetXml::productNameAttribute, productName);
    }

    return xml;
}

std::optional<PresetManager::BankData>
PresetManager::parseBankXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName,
                            bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    xml = upgradeBankXml(std::move(xml), sourceName, notify);

    if (xml == nullptr || PresetXml::checkBankSlotIndices(*xml).failed())
        return std::nullopt;

    BankData data;
    data.name = xml->getStringAttribute(PresetXml::nameAttribute);
    data.createdWithVersionCode =
        xml->getIntAttribute(PresetXml::createdWithAttribute, currentVersionCode);
    data.allowCondition = xml->getStringAttribute(PresetXml::allowConditionAttribute);
    data.productName = xml->getStringAttribute(PresetXml::productNameAttribute);

    if (data.productName != productName)
        return std::nullopt;

    while (auto* child = xml->getFirstChildElement())
    {
        std::unique_ptr<juce::XmlElement> preset(child);
        xml->removeChildElement(child, false);

        if (!preset->getTagName().equalsIgnoreCase(PresetXml::presetTag))
            continue;

        const auto slot = PresetXml::readSlotIndex(*preset);

        if (!slot.has_value() || *slot < 0 || (isFixedSlotMode() && *slot >= presetsPerBank) ||
            data.presets.count(*slot) > 0)
            continue;

        if (auto presetData = parsePresetXml(std::move(preset), {}))
            data.presets.emplace(*slot, std::move(*presetData));
    }

    return data;
}

bool PresetManager::importPreset(bool insert, int bank, int preset,
                                 std::unique_ptr<juce::XmlElement> xml,
                                 const juce::String& sourceName, bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    const auto data = parsePresetXml(std::move(xml), sourceName);
    return data.has_value() && storePresetData(insert, bank, preset, *data, notify);
}

bool PresetManager::importBank(int insertIndex, std::unique_ptr<juce::XmlElement> xml,
                               const juce::String& sourceName, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit())
        return false;

    const auto data = parseBankXml(std::move(xml), sourceName, notify);
    return data.has_value() && insertBankData(insertIndex, *data, notify);
}

int PresetManager::importNewFactoryBanks(PresetManager& factory, int targetVersionCode, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit() || !factory.isOpen())
        return -1;

    if (cachedUserVersion < 0)
        cachedUserVersion = readUserVersion();

    if (targetVersionCode <= 0 || cachedUserVersion < 0)
        return -1;

    if (cachedUserVersion >= targetVersionCode)
        return 0;

    int count = 0;
    const auto numFactoryBanks = factory.getNumBanks();

    for (int bank = 0; bank < numFactoryBanks; ++bank)
    {
        if (factory.getBankCreatedWithVersionCode(bank) <= cachedUserVersion)
            continue;

        importBank(-1, factory.createBankXml(factory.getBankId(bank), false),
                   factory.getBankName(bank), notify);
        ++count;
    }

    if (!writeUserVersion(targetVersionCode))
        return -1;

    cachedUserVersion = targetVersionCode;
    return count;
}
} // namespace kp
