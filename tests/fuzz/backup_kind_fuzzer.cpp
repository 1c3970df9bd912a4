// Fuzzes the backup check's decision on a file's first block: the block is
// read into a buffer of exactly its size plus the terminating zero, so a
// search that ran past it is caught by AddressSanitizer, and the decision is
// compared with one made independently over the same bytes.

#include "BackupCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

int ExpectedKind(std::string_view block)
{
    block = block.substr(0, block.find('\0'));  // the zero ends the text
    const auto has = [block](std::string_view text) { return block.find(text) != std::string_view::npos; };
    if (!has("<?xml version"))
        return 0;
    return has("<KR-730Backup") ? 1 : has("<KN-730Backup") ? 2 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t n = size < 1024 ? size : 1024;  // only the first block is read
    std::vector<char> block(data, data + n);
    block.push_back('\0');
    const int kind = BackupKindOf(block.data());
    if (kind != ExpectedKind(std::string_view(block.data(), n)))
        std::abort();
    return 0;
}
