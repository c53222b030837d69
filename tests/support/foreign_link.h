// Another user's link planted where everyone may make files, aimed at a private file of ours: what
// a save must not write through. Setting it up takes root (the link's owner is changed with
// lchown); tests skip without it. Beside it, our own link in a folder of our own, which a save
// follows.
#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class ForeignLink {
  public:
    static constexpr uid_t kOtherUser = 65534; // nobody

    static bool possible() { return ::geteuid() == 0; }
    static constexpr const char* kSkipReason =
        "planting another user's link takes root (lchown); CI runs these tests as root";

    // The private file's bytes.
    static constexpr const char* kSecret = "private, mode 0600\n";

    ForeignLink() {
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(shared());
        std::filesystem::create_directory(own());
        ::chmod(shared().c_str(), 01777); // as /tmp
        TempDir::write(secret(), kSecret);
        ::chmod(secret().c_str(), 0600);
        TempDir::write(ownTarget(), "our own file\n");
    }

    // A folder as /tmp: sticky, everyone may make files there.
    std::string shared() const { return dir.file("shared"); }
    // A folder of ours.
    std::string own() const { return dir.file("own"); }
    std::string secret() const { return dir.file("private.txt"); }
    std::string ownTarget() const { return dir.file("own/real.txt"); }

    // Plants, as another user, name in the shared folder as a link to the private file; its path.
    std::string plant(const std::string& name) const {
        const std::string link = shared() + "/" + name;
        std::filesystem::create_symlink(secret(), link);
        EXPECT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
        return link;
    }
    // Our own link name in our own folder, to ownTarget; its path.
    std::string ownLink(const std::string& name) const {
        const std::string link = own() + "/" + name;
        std::filesystem::create_symlink(ownTarget(), link);
        return link;
    }

    // The private file as it was, and the link still a link to it.
    void expectUntouched(const std::string& link) const {
        EXPECT_EQ(TempDir::read(secret()), kSecret) << "the private file was written through " << link;
        struct stat st {};
        ASSERT_EQ(::stat(secret().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), secret());
    }
    // Nothing else appeared in the shared folder (a temporary file left behind, a new file).
    void expectSharedHolds(size_t files) const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(shared())) {
            (void)e;
            ++n;
        }
        EXPECT_EQ(n, files);
    }

    TempDir dir;
};
