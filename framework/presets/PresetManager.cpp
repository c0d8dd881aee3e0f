/*
 * Keeps an in-memory copy of the bank and preset tables in step with an SQLite file. Lookups go
 * from a bank index through bankOrder to an entry in bankMap, then from its slot to an entry in
 * presetMap; preset content is fetched from the file on demand. Edits check against the cache
 * under the write lock and hand their row statements as a lambda to commitEdit, which runs them
 * through runEdit, rebuilds the cache with reloadCache and calls announce. Cache entries die at
 * the next reload, so edits use pointers to them only before or inside the lambda.
 */
#include "framework/presets/PresetManager.h"

#include "framework/presets/DelimitedMessage.h"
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
// Getters that return a reference need a string that outlives the call when the bank or slot is
// not found. This one lives as long as the program and is shared by every manager.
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
        // When BEGIN fails, begun stays false, so commit() refuses and the destructor leaves the
        // connection alone.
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

        // Set before END runs so that the destructor does not roll back a second time, whatever
        // the outcome. A failed END can leave the transaction open, for instance when another
        // connection holds a lock, so the explicit rollback below is what frees the connection for
        // the next BEGIN.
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

        // SQLite rolls back by itself on some errors, such as a full disk, and returns to
        // autocommit mode, where ROLLBACK would fail. The value 0 means that a transaction is
        // still open and there is something to undo.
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

// Numbers is deduced from the listener operation and from the arguments, so the two must agree in
// count and type. moveBank(1, 3) sends "pm_bm;1;3" and calls bankMoved with 1 and 3; opening and
// closing pass no numbers and send the bare id.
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
    // Runs while the members that queries read are still intact, so a listener told of the closing
    // can still query the manager and gets the answers of a closed one. If nothing is open,
    // nothing is sent.
    close(true);
    allowConditionEvaluator.reset();
    xmlUpgrader.reset();
}

bool PresetManager::open(bool readWrite, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!openLocked(readWrite))
    {
        // Both fields are reset whatever openLocked had already set, so a failed open ends in the
        // same state as close().
        writable = false;
        closeConnection();
        return false;
    }

    if (notify)
        announce(messageDatabaseOpened, &Listener::presetDatabaseOpened);

    return true;
}

void PresetManager::close(bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    // Cleared ahead of the early return, so the manager is read-only after close() even when no
    // connection was open. A second close() sends no notification.
    writable = false;

    if (connection == nullptr)
        return;

    closeConnection();

    if (notify)
        announce(messageDatabaseClosed, &Listener::presetDatabaseClosed);
}

void PresetManager::closeConnection()
{
    // sqlite3_close_v2 accepts a connection that still has unfinalised statements and puts off its
    // release until the last of them is gone.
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
    // Registering a product name again replaces and destroys the converter stored under it before.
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
    // The null test makes queries answer as closed: closing drops the connection but leaves
    // bankOrder and the maps filled.
    if (connection == nullptr || !juce::isPositiveAndBelow(bank, bankOrder.size()))
        return nullptr;

    const auto found = bankMap.find(bankOrder.getUnchecked(bank));
    return found != bankMap.end() ? &found->second : nullptr;
}

// The result 0 stands for no preset. Inserted rows have ids above 0, so findPresetEntry finds
// nothing for it in presetMap. The same 0 sits in the slots of a fixed-size bank for which the
// file holds no row.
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

    // In a bank of any size a slot counts even when its preset has no content. With fixed slots
    // every bank has slots, so there only a slot with content makes the bank non-empty.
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
    // A slot without a row holds id 0 in the cache, which callers see as -1. An empty slot that
    // does have a row returns that row's id.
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

    // The preset is looked up by id alone, so it need not sit in a slot. A content id of 0 or less
    // marks an empty preset and saves the query. On every failure path out keeps what it held.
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

    // A linear walk in bank order, because the cache has no map from a preset id back to its slot.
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
        // The block around the transaction ends before the cache is reloaded, so on failure the
        // destructor has already rolled back. Reading earlier would put the connection's own
        // uncommitted rows into the cache.
        _ScopedTransaction transaction(connection);

        if (transaction.hasBegun())
        {
            // The lambdas ignore the results of their row statements; a failing one sets this flag
            // instead, and a single failure is enough to skip commit(). Without the reset, a
            // failure in an earlier edit would make this one fail too.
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

// With reload false the cache keeps the state from before the edit although the file has changed,
// and the announcement still goes out. The caller then has to run reloadCache() before it relies
// on cached indices or counts again.
template <typename... Numbers>
bool PresetManager::commitEdit(const std::function<void()>& statements, bool reload, bool notify,
                               const char* messageId,
                               void (Listener::*change)(PresetManager&, Numbers...),
                               Numbers... numbers)
{
    if (!runEdit(statements))
        return false;

    // The edit is in the file, but a cache that could not be read back shows nothing of it.
    if (reload && !reloadCache())
        return false;

    if (notify)
        announce(messageId, change, numbers...);

    return true;
}

// Value and RowValue are separate because a row setter may take a reference: for a name they are
// juce::String and const juce::String&, for a flag both are int.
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

    // With 128 slots per bank the highest index allowed is 127. For banks of any size the import
    // limit applies, which bounds how many empty rows a single high index can create below it.
    const auto slotLimit = isFixedSlotMode() ? presetsPerBank - 1 : maxImportSlotIndex;

    // The map is ordered by slot, so its first and last keys are the lowest and highest. Testing
    // these two covers every preset before a row is written.
    if (!data.presets.empty() &&
        (data.presets.begin()->first < 0 || data.presets.rbegin()->first > slotLimit))
        return false;

    // With 3 banks, both -1 and 10 give 3, an append, while 1 stays 1.
    const auto index = bank < 0 ? bankOrder.size() : juce::jmin(bank, bankOrder.size());

    return commitEdit(
        [&]
        {
            // The banks from index onwards move up first to leave a gap for the new one. The bank
            // row comes before the preset rows because they carry its id.
            shiftBankIndices(true, index, true, -1, false);
            const auto bankId =
                insertBankRow(index, data.name, data.createdWithVersionCode, data.allowCondition);
            int nextSlot = 0;

            // Each slot below the highest used one needs a row, since reloadCache takes the number
            // of rows as the size of a bank of any size. Presets at 1 and 3 give an empty row 0,
            // preset 1, an empty row 2 and preset 3, and leave nextSlot at 4.
            for (const auto& [slot, preset] : data.presets)
            {
                for (; nextSlot < slot; ++nextSlot)
                    insertEmptyPresetRow(bankId, nextSlot);

                insertPresetRow(bankId, slot, preset.name, preset.flag,
                                insertContent(preset.content));
                nextSlot = slot + 1;
            }

            // With 6 slots per bank, the example above goes on with empty rows 4 and 5. For banks
            // of any size presetsPerBank is 0 or less and the loop does nothing.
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
            // The entry is still valid here, as the cache is rebuilt only after the lambda has
            // run. Contents are rows of their own and are deleted one by one; a slot with id 0 is
            // not found in presetMap and is skipped.
            for (auto presetId : entry->presetIds)
            {
                const auto found = presetMap.find(presetId);

                if (found != presetMap.end() && found->second.contentId > 0)
                    deleteContentRow(found->second.contentId);
            }

            deleteBankPresetRows(bankId);
            deleteBankRow(bankId);
            // Closes the gap: after bank 1 of 4 is deleted, indices 2 and 3 become 1 and 2.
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
            // Only banks between the two positions shift. Moving 1 to 3 lowers 2 and 3 by one;
            // moving 3 to 1 raises 1 and 2 by one. The moved bank lies outside either range and
            // gets its index last, through its row id.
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

    // An unchanged name counts as success but causes no transaction and no notification.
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
    // The append position comes from the cached slot count, so after an insertion with reload
    // false it stays the same until the cache is reloaded.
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
    // A bank with a fixed number of slots cannot gain or lose one. The mode is tested here and in
    // deletePreset and storePresetData; insertPreset and removePreset do not test it themselves.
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
            // Later presets of this bank move down by one, so slots stay numbered without gaps:
            // removing 1 of 4 turns 2 and 3 into 1 and 2.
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
                // Without content the slot is emptied, and the name and flag passed in are not
                // used.
                emptyPresetRow(presetId);
            }
        },
        reload, notify, messagePresetChanged, &Listener::presetChanged, bank, preset);
}

bool PresetManager::clearPreset(int bank, int preset, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    // A slot outside the bank fails here, while an empty slot inside it, with or without a row,
    // succeeds below without an edit. getNumPresets takes the read lock again, which the thread
    // holding the write lock may do.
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

    // The source must have a row, since its index is rewritten by preset id. The target only has
    // to lie within the bank and may be an empty slot.
    if (!canEdit() || fromPreset == toPreset || findPresetEntry(bank, fromPreset) == nullptr ||
        !juce::isPositiveAndBelow(toPreset, getNumPresets(bank)))
        return false;

    const auto bankId = bankOrder.getUnchecked(bank);
    const auto presetId = slotPresetId(bank, fromPreset);

    return commitEdit(
        [&]
        {
            // Works as in moveBank, with bankId keeping the shift inside one bank. Moving 0 to 2
            // lowers 1 and 2 by one before the moved preset takes index 2.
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
            // The new content is linked before the old row is deleted, so at no step does the
            // preset refer to a deleted row. Name and flag are left as the row holds them.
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
    // Replacing works in both modes, as it keeps the number of slots; inserting is refused for
    // fixed slots.
    if (!insert)
        return setPreset(bank, preset, data.name, data.flag, &data.content, true, notify);

    return !isFixedSlotMode() &&
           insertPreset(bank, preset, data.name, data.flag, &data.content, true, notify);
}

//==============================================================================
bool PresetManager::reloadCache()
{
    const juce::ScopedWriteLock sl(lock);
    // The old state is dropped before anything is read, so a false result leaves the cache empty
    // or partly filled, not as it was.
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
        // Slots start with id 0, meaning no preset, and are filled from the preset rows further
        // down. For a bank without rows presetCounts[bankId] yields 0, which gives an empty list.
        entry.presetIds.insertMultiple(0, 0,
                                       isFixedSlotMode() ? presetsPerBank : presetCounts[bankId]);

        // The position in the sorted result counts as the bank's index. Stored indices 0, 2, 3
        // become positions 0, 1, 2, so the last two banks are noted for renumbering. Without write
        // access the same order is used and the file keeps its numbers.
        if (banks.getInt64(1) != bankOrder.size() && writable)
            misplacedBanks.add(bankId);

        bankOrder.add(bankId);
        bankMap.emplace(bankId, std::move(entry));
    }

    // A damaged file stops the bank list with an error instead of at its end.
    if (!banks.succeeded())
        return false;

    // Done only after the query has delivered its last row, so the table is not changed underneath
    // a running read.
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

        // A NULL content id marks an empty slot, which shows an empty name and flag 0 whatever its
        // row holds. The entry is still cached, so the slot keeps its preset id and can be filled
        // by setPreset.
        if (!presets.isNull(4))
        {
            entry.contentId = presets.getInt64(4);
            entry.name = presets.getText(3);
            entry.flag = presets.getInt(5);
        }

        presetMap.emplace(presetId, std::move(entry));

        const auto bank = bankMap.find(presets.getInt64(1));
        const auto slot = presets.getInt64(2);

        // The index is compared in 64 bits before the cast, so a huge stored value cannot wrap
        // into a valid slot. A row with an unknown bank or an index out of range stays in
        // presetMap without a slot. If two rows name the same slot, the one read later holds it.
        if (bank != bankMap.end() &&
            juce::isPositiveAndBelow(slot, (juce::int64)bank->second.presetIds.size()))
            bank->second.presetIds.set((int)slot, presetId);
    }

    if (!presets.succeeded())
        return false;

    // Fresh entries carry no verdict yet, so the conditions are evaluated on each successful
    // reload. Listeners therefore hear bankAllowancesChanged before the edit's own announcement.
    updateBankAllowances(true);
    return true;
}

bool PresetManager::updateBankAllowances(bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    bool changed = false;

    for (auto& [bankId, entry] : bankMap)
    {
        // Without an evaluator every bank is allowed. Entries built by reloadCache start as
        // allowed, so straight after a reload a change means that at least one bank was refused.
        const auto allowed = allowConditionEvaluator == nullptr ||
                             allowConditionEvaluator->evaluate(entry.allowCondition);
        changed = changed || allowed != entry.allowed;
        entry.allowed = allowed;
    }

    // Goes to listeners only; no action message is sent for it.
    if (changed && notify)
        listeners.call([this](Listener& l) { l.bankAllowancesChanged(*this); });

    return changed;
}

} // namespace kp
