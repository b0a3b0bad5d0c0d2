// The archive checksum against published CRC-32C answers (the check value of
// the CRC catalogue and the iSCSI examples of RFC 3720, appendix B.4), whole
// and fed in pieces of every size, so the eight-byte steps, the byte tail and
// the running value across calls all agree with the standard.

#include "scan/VNTArchiveChecksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct KnownAnswer {
    const char* name;
    std::vector<unsigned char> data;
    uint32_t crc;
};

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<KnownAnswer> knownAnswers()
{
    std::vector<unsigned char> ascending(32);
    std::iota(ascending.begin(), ascending.end(), 0);
    const std::vector<unsigned char> descending(ascending.rbegin(), ascending.rend());
    // An iSCSI read command header, the RFC's last example.
    const std::vector<unsigned char> readCommand{
        0x01, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x18,
        0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    return {
        {"empty", {}, 0x00000000u},
        {"one byte", bytesOf("a"), 0xc1d04330u},
        {"check value 123456789", bytesOf("123456789"), 0xe3069283u},
        {"32 zero bytes", std::vector<unsigned char>(32, 0x00), 0x8a9136aau},
        {"32 bytes of ff", std::vector<unsigned char>(32, 0xff), 0x62a8ab43u},
        {"ascending 00..1f", ascending, 0x46dd794eu},
        {"descending 1f..00", descending, 0x113fdb5cu},
        {"iSCSI read command", readCommand, 0xd9963a56u},
    };
}

TEST(VNTArchiveChecksumTest, GivesThePublishedAnswerWholeAndInPiecesOfEverySize)
{
    for (const KnownAnswer& c : knownAnswers()) {
        EXPECT_EQ(VNTArchiveChecksum::of(c.data.data(), c.data.size()), c.crc) << c.name;
        // Pieces of 1 to 9 bytes cross the eight-byte steps at every offset.
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            VNTArchiveChecksum sum;
            for (std::size_t at = 0; at < c.data.size(); at += piece)
                sum.update(c.data.data() + at, std::min(piece, c.data.size() - at));
            EXPECT_EQ(sum.value(), c.crc) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(VNTArchiveChecksumTest, AnswersTheSameAtEveryAlignmentOfTheData)
{
    // The eight-byte steps read unaligned memory; the value must not depend
    // on where the data starts.
    const std::vector<unsigned char> text = bytesOf("123456789");
    for (std::size_t shift = 0; shift < 8; ++shift) {
        std::vector<unsigned char> buffer(shift + text.size() + 8, 0xaa);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(shift));
        EXPECT_EQ(VNTArchiveChecksum::of(buffer.data() + shift, text.size()), 0xe3069283u) << "shift " << shift;
    }
}

} // namespace
