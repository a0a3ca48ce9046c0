#pragma once

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace cocos2d {
namespace extension {

// Changes to the files of a folder that can be taken back: a file that is replaced or removed is
// first moved aside into a backup folder, and every folder made is noted, so that rollBack leaves
// the folder as it was. Files move by renaming, so the backup folder must lie on the same file
// system (the updater's temporary folder beside its storage).
//
// Each change is noted in a journal in the backup folder before it is made, so that a
// transaction that its process never ended (killed, power lost) is taken back by recover.
class StorageTransaction {
public:
    // Both end in "/".
    StorageTransaction(std::string folder, std::string backupFolder);

    // Moves a file to folder + relative, replacing a file there and making the folders it
    // needs; false when it cannot (a folder in its place, a file where a folder should be).
    bool place(const std::string& from, const std::string& relative);
    bool makeFolder(const std::string& relative);
    // Removes the file at folder + relative; true when there is none.
    bool remove(const std::string& relative);
    // Keeps every change: once the journal is gone, recover leaves them.
    void commit();
    // Undoes every change, the last first.
    void rollBack();

    // Undoes a transaction on the folder that was neither committed nor rolled back; false when
    // the backup folder holds none.
    static bool recover(const std::string& folder, const std::string& backupFolder);

private:
    // Moves what lies at the path aside, the first time the path is changed.
    bool saveOriginal(const std::string& relative);
    bool makeFolders(const std::string& path);
    // Appends a record of fields to the journal; false when it cannot be written.
    bool note(char kind, const std::vector<std::string>& fields);
    std::string journalPath() const;

    struct Saved {
        std::string relative;
        // Empty when nothing lay there.
        std::string backup;
    };

    std::string _folder;
    std::string _backupFolder;
    std::vector<Saved> _saved;
    std::set<std::string> _changed;
    std::vector<std::string> _madeFolders;
    // Open from the first note until the commit.
    std::ofstream _journal;
};

} // namespace extension
} // namespace cocos2d
