/*
 * Supplies the built-in settings as one TOML text, whose keys have to match the names in the
 * sections' field tables. The text also has to satisfy those tables' rules: free_mode, provider
 * and the OCR variant each hold a name from their choice list. The view points at a string
 * literal, so it stays valid for the whole run.
 */
#include "core/config/settings.hpp"

namespace core::config {

// Every required key of every section and none of the optional ones, so an
// optional setting stays none until the user sets it.
std::string_view defaults_text() {
    // Order matters in this text. ui_language stands before the first header because TOML gives a
    // key to the table opened last, and for the same reason the plain [papers] keys come before
    // [papers.referat]. Where two [[models.sources]] entries share a variant, the earlier one
    // wins. "{code}" and "{locale}" are literal here and get replaced at use. Units follow the key
    // names: model_recheck_secs = 21600 is 6 hours and log_file_max_bytes = 1048576 is 1 MiB.
    // Slides have min and max both 10, so PageRange::contains accepts 10 and refuses 9 and 11.
    return R"toml(ui_language = "uz"

[ocr]
languages = []
variant = "best"
dpi = 300

[models]
pdfium_release_url = "https://github.com/bblanchon/pdfium-binaries/releases/download/chromium%2F6996"

[[models.sources]]
name = "tessdata_best"
variant = "best"
url_template = "https://github.com/tesseract-ocr/tessdata_best/raw/main/{code}.traineddata"

[[models.sources]]
name = "tessdata_fast"
variant = "fast"
url_template = "https://github.com/tesseract-ocr/tessdata_fast/raw/main/{code}.traineddata"

[ai]
provider = "anthropic"
base_url = "https://api.anthropic.com"
model = "claude-sonnet-5"
max_tokens = 4096
temperature = 0.3
local_base_url = "http://127.0.0.1:8765/v1"
local_model = "local"

[translate]
base_url = "https://translate.ravilo.uz"
translate_path = "/api/v1/translate"
default_source = "uzn_Latn"
default_target = "kaa"
result_case = "latin"
chunk_chars = 1800
parallel_requests = 4
timeout_secs = 90

[account]
api_base_url = "https://api.ravilo.uz"
login_page = "https://ravilo.uz/{locale}/rovidiz-login"
manage_page = "https://ravilo.uz/{locale}/account"
contact_page = "https://ravilo.uz/{locale}/contact"
deletion_page = "https://ravilo.uz/{locale}/account-deletion"
api_page = "https://ravilo.uz/{locale}/developer-api"
password_help_page = "https://ravilo.uz/{locale}/auth/sign-in"
code_resend_secs = 60
login_timeout_secs = 300
timeout_secs = 30

[tools]
libreoffice_download = "https://www.libreoffice.org/download/download-libreoffice/"
djvulibre_download = "https://djvu.sourceforge.net/"

[updates]
manifest_url = "https://download.ravilo.uz/rovidiz/latest.json"
download_page = "https://ravilo.uz/download"
check_interval_hours = 24

[spelling]
enabled = true

[offline]
enabled = false
force = false
models_url = "https://cdn.ravilo.uz/rovidiz/models/v1"
default_languages = ["uz", "kaa", "ru", "en"]
selected_languages = []
backend = "auto"
beam = 4
batch = 16
model_recheck_secs = 21600
hybrid_recheck_secs = 30
download_retries = 4
download_backoff_ms = 1000
fair_chars_per_minute = 30000
fair_chars_per_day = 2000000
automation_divisor = 5
automation_idle_secs = 300

[ads]
free_mode = "interstitial"
interstitial_seconds = 10
interstitial_every = 3
interstitial_min_interval_secs = 600
interstitial_daily_cap = 6
interstitial_free_translations = 3
interstitial_placement = "interstitial"
sidebar_placement = "right_rail"
device = "rovidiz"
surface = "app"
sidebar_retry_secs = 60
rotation_cap = 20
rotation_step_ms = 1000
impression_visible_ms = 1000

[notifications]
enabled = true
poll_secs = 1800

[panel]
min_window_width = 1100.0
width = 260.0
notifications = 3

[analytics]
heartbeat_minutes = 15
idle_secs = 120

[crash]
report = true
log_lines = 200
log_max_bytes = 65536
log_file_max_bytes = 1048576
max_pending = 20
message_limit = 2048
backtrace_limit = 65536
log_limit = 65536
retry_secs = 300

[papers]
poll_ms = 3000
retry_poll_ms = 5000
topic_max_chars = 2000
instructions_max_chars = 500
title_page_max_chars = 200
history_per_page = 20
languages = ["uz", "kaa", "ru", "en"]

[papers.referat]
min = 4
max = 20
default = 12

[papers.slides]
min = 10
max = 10
default = 10

[papers.business_plan]
min = 20
max = 35
default = 25

[papers.dissertation]
min = 80
max = 150
default = 100
)toml";
}

} // namespace core::config
