/*
 * Turns the settings file into a Settings record and back. Loading picks the current or the legacy
 * path, reads a bounded amount and runs a streaming JSON reader whose callbacks fill a record that
 * starts as the defaults; one violation discards the whole document, so a half-read record never
 * leaves the parser. Saving prints the keys in table order and replaces the file through a
 * temporary one. Both directions walk kSettingsKeys and choose the conversion by the member's
 * type, so another key of an existing type needs no code here.
 */
#include "settings/settings_file.h"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "base/durable_file.h"
#include "base/platform.h"
#include "base/text_encoding.h"

namespace zelmot {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Reads a document into a Settings by the file's rules: an object by key or an array by
// position; only the declared forms; duplicates, a 22nd value or a wrong form fail.
class SettingsReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit SettingsReader(Settings& out) : out_(out) {}

    bool null() override { return scalar(Value{}); }
    bool boolean(bool v) override { return scalar(Value{v}); }
    // The parser reports integers with a minus sign here. No field can hold one, so Bad fails
    // under a known key and is ignored under an unknown one.
    bool number_integer(number_integer_t) override { return scalar(Value{Bad{}}); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Value{uint64_t(v)}); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value{Bad{}}); }
    bool string(string_t& v) override { return scalar(Value{std::move(v)}); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Container::Object); }
    bool start_array(std::size_t) override { return open(Container::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        // Deeper keys belong to an unknown key's nested value, so they neither count as duplicates
        // nor change current_.
        if (depth_ != 1) return true;
        // Unknown keys are remembered too, so repeating one also fails the document.
        if (!seen_.insert(k).second) return false;
        current_ = -1;
        for (int i = 0; i < kSettingsKeyCount; ++i) {
            if (k == kSettingsKeys[i].name) current_ = i;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Container { Object, Array };
    struct Bad {};
    struct Null {};
    using Value = std::variant<Null, bool, uint64_t, std::string, Bad>;

    bool open(Container kind) {
        if (depth_ == 0) {
            top_ = kind;
        } else if (depth_ == 1) {
            // A nested value: fine under an unknown key, a wrong form for a known one.
            if (!begin_top_level_value()) return false;
            // In an array document current_ is already a valid position here, so a nested value
            // always fails there.
            if (current_ >= 0) return false;
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        return true;
    }

    // Decides which key a value at depth 1 belongs to.
    bool begin_top_level_value() {
        if (top_ == Container::Array) {
            if (next_index_ >= kSettingsKeyCount) return false;
            // Values are matched by position alone. A shorter array is accepted: two strings set
            // screenshot_dir and theme, and the other keys keep their defaults.
            current_ = next_index_++;
        }
        return true;
    }

    bool scalar(Value v) {
        if (depth_ == 0) return false;  // the document must be an object or an array
        if (depth_ > 1) return true;    // inside an unknown key's nested value
        if (!begin_top_level_value()) return false;
        // The value of an unknown key is dropped whatever its form, so a file with extra keys
        // still loads.
        if (current_ < 0) return true;
        return assign(kSettingsKeys[current_].field, std::move(v));
    }

    // Stores the value only if its JSON form is the one the member's type calls for. Nothing is
    // converted: 1 for a bool, "3" for line_width or null for any key returns false, which stops
    // the parse.
    bool assign(const SettingsField& field, Value v) {
        return std::visit(
            [&](auto member) -> bool {
                using T = std::remove_reference_t<decltype(out_.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    if (auto* b = std::get_if<bool>(&v)) return out_.*member = *b, true;
                } else if constexpr (std::is_same_v<T, uint32_t>) {
                    // 4294967295 is accepted; 4294967296 falls through to the final return instead
                    // of being cut to 0.
                    if (auto* n = std::get_if<uint64_t>(&v); n && *n <= 0xFFFF'FFFFull) {
                        return out_.*member = static_cast<uint32_t>(*n), true;
                    }
                } else if constexpr (std::is_same_v<T, std::string>) {
                    if (auto* s = std::get_if<std::string>(&v)) return out_.*member = std::move(*s), true;
                } else {
                    if (auto* s = std::get_if<std::string>(&v)) return out_.*member = path_from_utf8(*s), true;
                }
                return false;
            },
            field);
    }

    Settings& out_;
    // 0 outside the document, 1 among the top-level values, 2 or more inside an unknown key's
    // nested value.
    int depth_ = 0;
    Container top_ = Container::Object;
    // Index into kSettingsKeys of the value being read, or -1 for an unknown key.
    int current_ = -1;
    int next_index_ = 0;
    std::set<std::string> seen_;
};

// Appends the text as a quoted JSON string. Bytes from 0x80 up pass through unchanged, so UTF-8
// text stays readable in the file instead of becoming escapes.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

}  // namespace

std::filesystem::path get_settings_base_folder() {
    auto local = env_path("LOCALAPPDATA");
    return (local ? *local : temp_folder()) / "Bramlex";
}

std::filesystem::path get_settings_file_path() { return get_settings_base_folder() / "Zelmotik/settings.json"; }

std::filesystem::path get_legacy_settings_file_path() {
    return get_settings_base_folder() / "Zelmot/settings.json";
}

std::optional<Settings> parse_settings_json(std::string_view text) {
    // The parser would skip a second byte-order mark of its own accord; only one is allowed.
    if (text.starts_with(kUtf8Bom)) return std::nullopt;
    // Starting from the defaults gives every key absent from the document its default value.
    Settings result = make_default_settings();
    SettingsReader reader(result);
    bool ok = false;
    try {
        // The last argument makes the parse strict: anything but whitespace after the document's
        // end is an error.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                       nlohmann::json::input_format_t::json, true);
    } catch (const std::exception&) {
        ok = false;
    }
    // The reader writes straight into result, so after a failure it may hold some of the file's
    // values and must not be returned.
    if (!ok) return std::nullopt;
    return result;
}

Settings load_settings() {
    const auto current = get_settings_file_path();
    const bool current_present = path_has_attributes(current);
    // The choice depends on presence alone: a current file that exists but is broken gives the
    // defaults, not the legacy settings.
    const auto source = current_present ? current : get_legacy_settings_file_path();

    Settings result = make_default_settings();
    auto content = read_file_up_to(source, kMaxSettingsFileBytes);
    if (content && !content->too_large) {  // a larger file is read as a broken one
        std::string_view text = content->bytes;
        if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
        if (auto parsed = parse_settings_json(text)) result = std::move(*parsed);
    }
    // Applies after parsing, so a legacy file with autostart_enabled set to true still loads with
    // it off.
    if (!current_present) result.autostart_enabled = false;
    return result;
}

std::expected<std::string, std::string> serialize_settings(const Settings& settings) {
    std::string out = "{\n";
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const auto& key = kSettingsKeys[i];
        out += "  ";
        append_json_string(out, key.name);
        out += ": ";
        std::string error;
        std::visit(
            [&](auto member) {
                const auto& value = settings.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    out += value ? "true" : "false";
                } else if constexpr (std::is_same_v<T, uint32_t>) {
                    out += std::to_string(value);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    append_json_string(out, value);
                } else {
                    auto text = path_to_utf8(value);
                    if (text) {
                        append_json_string(out, *text);
                    } else {
                        error = text.error();
                    }
                }
            },
            key.field);
        if (!error.empty()) return std::unexpected(error);
        // The last key gets no comma, since strict JSON, including the reader above, rejects a
        // trailing one.
        if (i + 1 < kSettingsKeyCount) out += ',';
        out += '\n';
    }
    out += '}';
    return out;
}

std::expected<void, std::string> save_settings(const Settings& settings) {
    const auto current = get_settings_file_path();
    auto temporary = current;
    // The temporary file sits beside the real one, so the replacing move stays within one folder.
    temporary.replace_extension("tmp");

    if (auto made = create_folders(current.parent_path()); !made) return std::unexpected(made.error());
    // Serialising comes before any write, so a path that cannot be turned into UTF-8 returns an
    // error while the old file is still untouched.
    auto content = serialize_settings(settings);
    if (!content) return std::unexpected(content.error());
    return write_file_atomically(current, *content, temporary);
}

}  // namespace zelmot
