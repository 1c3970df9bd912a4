#include "UnexpectedFailure.h"

#include "FtpLink.h"

#include <exception>
#include <new>
#include <system_error>

namespace {

// What is said when even the words cannot be had.
const char* const kNoMemoryForWords = "This computer ran out of memory.";

std::string Sentence(const char* doing, const std::string& why)
{
    return std::string(doing) + " failed: " + why + ".";
}

}  // namespace

std::string UnexpectedFailure(const char* doing) noexcept
{
    try {
        try {
            throw;
        } catch (const CInternetException& e) {
            return e.what();
        } catch (const std::bad_alloc&) {
            return Sentence(doing, "this computer ran out of memory");
        } catch (const std::system_error& e) {
            return Sentence(doing, e.code().message());
        } catch (const std::exception& e) {
            return Sentence(doing, std::string("a fault of the program (") + e.what() + ")");
        } catch (...) {
            return Sentence(doing, "a fault of the program");
        }
    } catch (...) {
        // The words themselves need memory; these need none that is not had.
        try {
            return kNoMemoryForWords;
        } catch (...) {
            return std::string();
        }
    }
}
