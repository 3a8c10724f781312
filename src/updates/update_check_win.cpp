// The update check against the product page, and its worker thread.
#include "updates/update_check.h"
#include "updates/updates_win.h"

namespace zelmot {

std::expected<std::optional<UpdateInfo>, std::string> check_for_update_at(const HttpsEndpoint& site,
                                                                         std::string_view installed_version) {
    auto page = https_get_from(site, kProductPagePath, kProductPageMediaType, kProductPageMaxBytes,
                               kProductPageMaxSeconds);
    if (!page) return std::unexpected(std::move(page.error()));
    return read_update_page(*page, installed_version, site.host);
}

std::expected<std::optional<UpdateInfo>, std::string> check_for_update(std::string_view installed_version) {
    return check_for_update_at(update_site(), installed_version);
}

void run_update_check_thread(Sender<UpdateCheckOutcome> outcome_tx, RepaintHandle repaint) {
    // A failure that escapes ends the thread without an outcome: the receiver reports the
    // check as interrupted.
    try {
        auto result = check_for_update(kProgramVersion);
        if (!result) {
            outcome_tx.send(UpdateCheckFailed{std::move(result.error())});
        } else if (*result) {
            outcome_tx.send(UpdateAvailable{std::move(**result)});
        } else {
            outcome_tx.send(UpdateUpToDate{});
        }
    } catch (...) {
    }
    outcome_tx.reset();
    repaint.repaint();
}

}  // namespace zelmot
