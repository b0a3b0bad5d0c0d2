// The user defaults: typed values under text keys, kept in
// $XDG_CONFIG_HOME/Vantory/Vantory.conf, each value keeping its type across runs.
// Any thread may call any method: one lock guards the settings object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <mutex>

class QSettings;

class UserDefaults {
public:
    // The process's defaults at standardFilePath(), made on first use, never
    // destroyed, and written back when the process exits normally.
    static UserDefaults& standardUserDefaults();
    // $XDG_CONFIG_HOME/Vantory/Vantory.conf
    static QString standardFilePath();

    // Defaults kept in the given file. A file that cannot be read as user
    // defaults is moved aside to "<file>.unreadable" (or "-2", "-3"... when
    // an earlier one is kept there) and a fresh one started.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;
    // True when the file existed but could not be read, so these defaults
    // started empty; unreadableFilePath() is where it was kept (empty when
    // it could not be moved aside).
    bool startedFromUnreadableFile() const { return startedFromUnreadableFile_; }
    QString unreadableFilePath() const { return unreadableFilePath_; }

    // The stored value, or an invalid QVariant when the key holds none.
    // Integers come back as qlonglong (qulonglong above the signed range),
    // text as QString, byte data as QByteArray.
    QVariant objectForKey(const QString& key) const;
    // The value as an integer cut to its low 32 bits: integers as stored,
    // doubles truncated, booleans 0 or 1, text by its leading decimal
    // number; anything else, or no value, is 0.
    int32_t integerForKey(const QString& key) const;
    // Text as stored, a number as its decimal text; anything else is a null string.
    QString stringForKey(const QString& key) const;
    // Byte data as stored; anything else is an empty array.
    QByteArray dataForKey(const QString& key) const;

    void setInteger(int64_t value, const QString& key);
    // Storing an invalid (or null-pointer) QVariant removes the key.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes pending changes and takes in changes made by other processes;
    // false when the file could not be written.
    bool synchronize();

private:
    QString filePath_;
    bool startedFromUnreadableFile_ = false;
    QString unreadableFilePath_;
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};
