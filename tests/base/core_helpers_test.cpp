/*
 * Pins down the small base helpers by their edge cases: channels between threads, shared flags and
 * write-once cells, copy-on-write bitmaps, system error texts, UTF-8 and UTF-16 conversion, colour
 * parsing and timestamped file names. The channel and shared-cell tests turn on lifetime, so the
 * order in which they drop senders, receivers and holders is what they check. The text tests are
 * exact string comparisons, so a change of wording or of the accepted forms shows up here.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/channel.h"
#include "base/color_text.h"
#include "base/error_text.h"
#include "base/shared_bitmap.h"
#include "base/shared_flag.h"
#include "base/text_encoding.h"

namespace zelmot {
namespace {

TEST(Channel, DeliversInOrderThenClosesWhenSendersAreGone) {
    auto [tx, rx] = make_channel<int>();
    auto tx2 = tx;
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx2.send(2));
    EXPECT_EQ(rx.try_recv().value, 1);
    // The 2 sent through tx2 is still queued, so dropping one of the two senders may neither close
    // the channel nor lose it.
    tx.reset();
    EXPECT_EQ(rx.try_recv().value, 2);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);  // tx2 still alive
    tx2.reset();
    // Closed is reported only once the last sender is gone and the queue is empty; until then an
    // empty queue reads as Empty.
    EXPECT_TRUE(rx.try_recv().closed());
}

TEST(Channel, SendAfterReceiverIsGoneIsIgnored) {
    auto [tx, rx] = make_channel<std::string>();
    rx.reset();
    // The failure comes back as a return value, not an exception, so a worker that outlives its
    // receiver can send without a guard.
    EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, TimedReceiveWaitsForAnotherThread) {
    auto [tx, rx] = make_channel<int>();
    // The sender moves into the thread's own function object, so it is destroyed when the thread
    // ends. The lambda is not mutable, so send has to work on a const sender.
    std::thread worker([tx = std::move(tx)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tx.send(7);
    });
    // Ten seconds is only the upper limit for a slow machine; the value sent after about 20 ms
    // ends the wait.
    auto got = rx.recv_timeout(std::chrono::seconds(10));
    worker.join();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got.value, 7);
    // The worker's sender died with it: the channel now reads closed without waiting.
    EXPECT_TRUE(rx.recv_timeout(std::chrono::seconds(10)).closed());
}

TEST(Channel, TimedReceiveTimesOutEmpty) {
    auto [tx, rx] = make_channel<int>();
    // tx has to stay alive here: with no sender left the answer would be closed instead of Empty.
    EXPECT_EQ(rx.recv_timeout(std::chrono::milliseconds(5)).status, RecvStatus::Empty);
}

TEST(SharedCells, FlagIsSharedByCopiesAndWriteOnceKeepsTheFirstValue) {
    SharedFlag flag(false);
    SharedFlag copy = flag;
    copy.set(true);
    EXPECT_TRUE(flag.get());
    // exchange returns the value it replaces, here the true set through the copy, and its false is
    // then visible to the copy.
    EXPECT_TRUE(flag.exchange(false));
    EXPECT_FALSE(copy.get());

    WriteOnce<int> cell;
    auto reader = cell;
    EXPECT_FALSE(reader.get().has_value());
    EXPECT_TRUE(cell.set(5));
    // The refused second set returns false and leaves 5 in place, which the reader copied before
    // the first set also sees.
    EXPECT_FALSE(cell.set(6));
    EXPECT_EQ(reader.get(), 5);
}

TEST(SharedCells, ASharedBitmapsHolderKeepsWhatItWasGivenAndAnImageNobodyHoldsIsEditedInPlace) {
    constexpr Rgba8 kOld{1, 2, 3, 4}, kNew{9, 9, 9, 9};
    SharedBitmap image(RgbaBitmap(2, 1, kOld));
    std::shared_ptr<const RgbaBitmap> held = image.share();
    // held still refers to the old pixels, so for_edit must give image its own copy before the
    // write.
    image.for_edit().set(0, 0, kNew);
    EXPECT_EQ(held->at(0, 0), kOld) << "a holder's image never changes";
    EXPECT_EQ(image->at(0, 0), kNew);

    // Once the last holder let go, on its own thread, the next edit copies nothing.
    held = image.share();
    // The raw address serves only for the comparison below; image keeps the pixels alive after
    // held is moved away.
    const RgbaBitmap* own = held.get();
    // The join makes sure the holder has let go before the next edit, otherwise for_edit could
    // still see two owners and copy.
    std::thread([h = std::move(held)]() mutable { h.reset(); }).join();
    image.for_edit().set(1, 0, kNew);
    EXPECT_EQ(&*image, own);

    // A copy of the owner shares the pixels until one of the two is edited.
    SharedBitmap copy = image;
    copy.for_edit().set(1, 0, kOld);
    EXPECT_EQ(image->at(1, 0), kNew);
    EXPECT_EQ(copy->at(1, 0), kOld);
}

TEST(ErrorText, OsAndComForms) {
    // The line break at the end of the system's message is stripped before the code is appended.
    EXPECT_EQ(format_os_error_text(std::string("Access is denied.\r\n"), 5, 0), "Access is denied. (os error 5)");
    // With no message text, the third argument, the error of FormatMessageW itself, goes into the
    // replacement text.
    EXPECT_EQ(format_os_error_text(std::nullopt, 1234, 317),
              "OS Error 1234 (FormatMessageW() returned error 317) (os error 1234)");
    EXPECT_EQ(format_hresult_text(std::string("Unspecified error\r\n"), 0x80004005u),
              "Unspecified error (0x80004005)");
    EXPECT_EQ(format_hresult_text(std::nullopt, 0xC00D36B4u), "0xC00D36B4");
    // Whatever the platform says, the code is always there in the fixed form.
    EXPECT_TRUE(os_error_text(2).ends_with(" (os error 2)")) << os_error_text(2);
}

TEST(TextEncoding, RoundTripsAndRejectsBrokenText) {
    const std::string russian = "Скриншот — «тест» ×";
    EXPECT_EQ(utf16_to_utf8_lossy(utf8_to_utf16_lossy(russian)), russian);
    EXPECT_EQ(utf8_to_utf16_strict(russian).value(), utf8_to_utf16_lossy(russian));
    EXPECT_FALSE(is_valid_utf8("\xC3"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
    // The literal is split because "\xFFb" would be read as one longer hexadecimal escape.
    EXPECT_EQ(utf8_to_utf16_lossy("a\xFF" "b"), std::wstring(L"a\xFFFD" L"b"));
    // A lone surrogate has no UTF-8 form: the strict conversion gives nothing, the lossy one
    // U+FFFD, which is EF BF BD.
    EXPECT_FALSE(utf16_to_utf8_strict(std::wstring(1, wchar_t(0xD800))).has_value());
    EXPECT_EQ(utf16_to_utf8_lossy(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(path_to_utf8(path_from_utf8(russian)).value(), russian);
}

TEST(ColorText, ParsesTheSettingsForms) {
    // The digits after "#" are read as one 32-bit number whose low 24 bits are the colour. So
    // "#FFF" is 0x000FFF, giving 0, 15, 255, and "#12345678" drops the 12. Length does not matter,
    // only the value: "#0000000000FF" fits, "#100000000" does not.
    struct Case {
        const char* text;
        std::optional<Rgb> want;
    } cases[] = {
        {"red", Rgb{255, 0, 0}},          {"RED", Rgb{255, 0, 0}},       {"Red", Rgb{255, 0, 0}},
        {" red", std::nullopt},           {"red ", std::nullopt},        {"#FFEB3B", Rgb{255, 235, 59}},
        {"#ffeb3b", Rgb{255, 235, 59}},   {"FFEB3B", std::nullopt},      {"##FFEB3B", std::nullopt},
        {"#FFF", Rgb{0, 15, 255}},        {"#12345678", Rgb{52, 86, 120}}, {"#123456789", std::nullopt},
        {"#0000000000FF", Rgb{0, 0, 255}}, {"#+FF0000", Rgb{255, 0, 0}},  {"#-FF0000", std::nullopt},
        {"#", std::nullopt},              {"#+", std::nullopt},          {"#FF 00 00", std::nullopt},
        {"#FFFFFFFF", Rgb{255, 255, 255}}, {"#100000000", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_color_text(c.text), c.want) << c.text;
    }
}

TEST(TimestampedName, UsesUnixMillisecondsOfTheFiletime) {
    // 2024-01-01 00:00:00.123 UTC = 1704067200123 ms since 1970.
    const uint64_t filetime = 116'444'736'000'000'000ull + 1'704'067'200'123ull * 10'000 + 9'999;
    // The 9,999 extra ticks are one short of a whole millisecond and must be dropped, so the name
    // ends in 123 and not 124.
    EXPECT_EQ(make_timestamped_file_name_at("Скриншот", "png", filetime), "Скриншот-1704067200123.png");
    // A filetime of 5 lies before 1970; the name takes 0 where an unsigned subtraction would wrap
    // around.
    EXPECT_EQ(make_timestamped_file_name_at("Запись", "mp4", 5), "Запись-0.mp4");
    auto now = make_timestamped_file_name("Запись", "mp4");
    // The count of milliseconds since 1970 starts with the digit 1 until the year 2033.
    EXPECT_TRUE(now.starts_with("Запись-1")) << now;
    EXPECT_TRUE(now.ends_with(".mp4"));
}

}  // namespace
}  // namespace zelmot
