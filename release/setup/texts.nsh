; The setup's own texts, in English and Japanese; the user's interface
; language picks one. Variables in them are filled in where they are shown.

LangString SectionPlugin32 ${LANG_ENGLISH} "Plug-in for a 32-bit host"
LangString SectionPlugin32 ${LANG_JAPANESE} "32 ビット版ホスト用のプラグイン"
LangString SectionPlugin64 ${LANG_ENGLISH} "Plug-in for a 64-bit host"
LangString SectionPlugin64 ${LANG_JAPANESE} "64 ビット版ホスト用のプラグイン"

LangString PluginPageTitle ${LANG_ENGLISH} "The host's plug-in folder"
LangString PluginPageTitle ${LANG_JAPANESE} "ホストのプラグインフォルダー"
LangString PluginPageSubtitle ${LANG_ENGLISH} "Where your video editor loads its output plug-ins from."
LangString PluginPageSubtitle ${LANG_JAPANESE} "動画編集ソフト（ホスト）が出力プラグインを読み込むフォルダーです。"
LangString PluginPageText ${LANG_ENGLISH} "Setup puts the output plug-in into this folder. The codecs, the tools and the guides go into the folder chosen before. Close the host before you go on."
LangString PluginPageText ${LANG_JAPANESE} "出力プラグインをこのフォルダーにインストールします。コーデック、ツール、ガイドは前のページで選んだフォルダーに入ります。続ける前にホストを終了してください。"
LangString PluginPageFolder ${LANG_ENGLISH} "Plug-in folder"
LangString PluginPageFolder ${LANG_JAPANESE} "プラグインフォルダー"
LangString PluginFolderMissing ${LANG_ENGLISH} "Choose the host's plug-in folder."
LangString PluginFolderMissing ${LANG_JAPANESE} "ホストのプラグインフォルダーを選んでください。"

LangString PluginInstalled ${LANG_ENGLISH} "Plug-in ($PluginBits-bit) installed into $PluginFolder"
LangString PluginInstalled ${LANG_JAPANESE} "プラグイン（$PluginBits ビット版）を $PluginFolder にインストールしました"
LangString No64BitPlugin ${LANG_ENGLISH} "This Windows is 32-bit: it runs no 64-bit host. Choose the 32-bit plug-in (/PLUGIN=32)."
LangString No64BitPlugin ${LANG_JAPANESE} "この Windows は 32 ビット版のため、64 ビット版のホストは動きません。32 ビット版のプラグインを選んでください（/PLUGIN=32）。"
LangString BadPluginBits ${LANG_ENGLISH} "/PLUGIN= takes 32 or 64."
LangString BadPluginBits ${LANG_JAPANESE} "/PLUGIN= には 32 か 64 を指定してください。"

; $R2: the view's bitness; $R0: the path the entry names.
LangString CodecEntryWritten ${LANG_ENGLISH} "Codec registered for $R2-bit applications: $R0"
LangString CodecEntryWritten ${LANG_JAPANESE} "$R2 ビット版アプリケーション用のコーデックを登録しました: $R0"
LangString CodecEntryOthers ${LANG_ENGLISH} "vidc.ZVNR for $R2-bit applications names another program's file ($R0) and was left as it is: those applications do not find Zelvanoor's codec until that program's entry is removed."
LangString CodecEntryOthers ${LANG_JAPANESE} "$R2 ビット版アプリケーション用の vidc.ZVNR は別のプログラムのファイル（$R0）を指しているため、変更しませんでした。その登録が削除されるまで、これらのアプリケーションは Zelvanoor のコーデックを使えません。"
LangString CodecEntryRefused ${LANG_ENGLISH} "The registry refused the codec's entry for $R2-bit applications ($R0)."
LangString CodecEntryRefused ${LANG_JAPANESE} "$R2 ビット版アプリケーション用のコーデックをレジストリに登録できませんでした（$R0）。"
LangString CodecEntryRemoved ${LANG_ENGLISH} "Codec registration for $R2-bit applications removed: $R0"
LangString CodecEntryRemoved ${LANG_JAPANESE} "$R2 ビット版アプリケーション用のコーデックの登録を削除しました: $R0"

; $R0: the folder.
LangString CodecFolderSpace ${LANG_ENGLISH} "The folder $R0 has a space in its name and no short name: applications may not find the codec. Install into a folder without spaces (/D=)."
LangString CodecFolderSpace ${LANG_JAPANESE} "フォルダー $R0 は名前に空白を含み、短い名前 (8.3 形式) もないため、アプリケーションがコーデックを見つけられない可能性があります。空白を含まないフォルダーにインストールしてください (/D=)。"

; $0: the file's full path.
LangString FileHeld ${LANG_ENGLISH} "$0 is in use by a running program; it is replaced when Windows starts next."
LangString FileHeld ${LANG_JAPANESE} "$0 は実行中のプログラムが使用しているため、次回 Windows の起動時に置き換えます。"
LangString FileNotReplaced ${LANG_ENGLISH} "$0 could not be replaced."
LangString FileNotReplaced ${LANG_JAPANESE} "$0 を置き換えられませんでした。"

LangString RestartNeeded ${LANG_ENGLISH} "Some files were in use by running programs. They are replaced when Windows restarts; until then, programs that are running keep the earlier version."
LangString RestartNeeded ${LANG_JAPANESE} "実行中のプログラムが使用しているファイルがありました。これらのファイルは Windows の再起動時に置き換えられます。それまでは、実行中のプログラムは以前のバージョンを使い続けます。"
LangString RestartNeededUninstall ${LANG_ENGLISH} "Some files were in use by running programs. They are deleted when Windows restarts."
LangString RestartNeededUninstall ${LANG_JAPANESE} "実行中のプログラムが使用しているファイルがありました。これらのファイルは Windows の再起動時に削除されます。"
LangString SetupFailed ${LANG_ENGLISH} "Setup could not complete every step; the details above say which."
LangString SetupFailed ${LANG_JAPANESE} "セットアップの一部を完了できませんでした。詳細は上の一覧を確認してください。"
