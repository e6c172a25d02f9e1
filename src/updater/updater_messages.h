/*
 * Holds the updater's printf formats and dialog texts; CUpdater::print fills each %s with a listed
 * name or a digest.
 */
#pragma once

// The texts the updater shows, in UTF-8.
namespace vantrel::updater_text {

constexpr const char* kListFailed = "ファイルリストが取得できません。終了します。\n";
// The downloading lines have no newline, so the outcome message that follows ends the same line.
constexpr const char* kDownloadingNew = "新規ファイル %s をダウンロードしています... ";
constexpr const char* kDownloadingExisting = "既存ファイル %s の最新版をダウンロードしています... ";
constexpr const char* kUpToDate = "ファイル %s は最新版です。\n";
constexpr const char* kConnectFailed = "接続に失敗しました。このファイルは無視します。\n";
constexpr const char* kDownloadFailed = "ダウンロードに失敗しました。このファイルは無視します。\n";
constexpr const char* kOpenFailed =
    "ダウンロードしたファイルを開くのに失敗しました。このファイルは無視します。\n";
// The first %s takes the remote digest, the second the local one.
constexpr const char* kDigestMismatch =
    "ダウンロードしたファイルのCRCが一致しません。このファイルは無視します。(Remote:%s,Local:%s)\n";
constexpr const char* kSucceeded = "成功しました。\n";

constexpr const char* kCaption = "Updater";
constexpr const char* kQuestion = "更新が必要です。\n更新を行いますか？";
constexpr const char* kAllCurrent = "最新版です。";
constexpr const char* kUpdated = "アップデートが完了しました。";

}  // namespace vantrel::updater_text
