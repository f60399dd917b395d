; The setup's own texts, in English and Japanese; the user's interface
; language picks one. Variables in them are filled in where they are shown.

; The plug-in page: which host the plug-in is for.
LangString PluginChoiceTitle ${LANG_ENGLISH} "The plug-in for your host"
LangString PluginChoiceTitle ${LANG_JAPANESE} "ホストに合ったプラグイン"
LangString PluginChoiceSubtitle ${LANG_ENGLISH} "A host loads only a plug-in of its own bitness."
LangString PluginChoiceSubtitle ${LANG_JAPANESE} "ホストは、自分と同じビット数のプラグインしか読み込みません。"
LangString PluginChoiceText ${LANG_ENGLISH} "Which video editor (host) will serve the frames?"
LangString PluginChoiceText ${LANG_JAPANESE} "フレームサーブに使う動画編集ソフト（ホスト）はどちらですか。"
LangString PluginFor32 ${LANG_ENGLISH} "A 32-bit host (zelvanoor.zvo)"
LangString PluginFor32 ${LANG_JAPANESE} "32 ビット版のホスト（zelvanoor.zvo）"
LangString PluginFor64 ${LANG_ENGLISH} "A 64-bit host (zelvanoor64.zvo)"
LangString PluginFor64 ${LANG_JAPANESE} "64 ビット版のホスト（zelvanoor64.zvo）"
LangString PluginChoiceHowToTell ${LANG_ENGLISH} "How to tell: start the host and open Task Manager (Ctrl+Shift+Esc); a 32-bit program has $\"(32 bit)$\" after its name. Programs under C:\Program Files (x86) are 32-bit. The guide's section $\"Is your host 32-bit or 64-bit?$\" shows more ways."
LangString PluginChoiceHowToTell ${LANG_JAPANESE} "調べ方: ホストを起動してタスク マネージャー（Ctrl+Shift+Esc）を開きます。32 ビット版のプログラムには名前の後ろに「(32 ビット)」と表示されます。C:\Program Files (x86) 内のプログラムは 32 ビット版です。ほかの調べ方は、ガイドの「ホストが 32 ビット版か 64 ビット版かを調べる」を参照してください。"
LangString PluginChoiceNo64 ${LANG_ENGLISH} "This Windows is 32-bit: every host on it is 32-bit."
LangString PluginChoiceNo64 ${LANG_JAPANESE} "この Windows は 32 ビット版なので、ホストもすべて 32 ビット版です。"

; The product's folder.
LangString ProductPageSubtitle ${LANG_ENGLISH} "Choose the folder for the codecs, the tools and the guides."
LangString ProductPageSubtitle ${LANG_JAPANESE} "コーデック、ツール、ガイドをインストールするフォルダーを選んでください。"
LangString ProductPageText ${LANG_ENGLISH} "Setup installs the codecs, the tools (in its tools folder) and the guides into this folder. To choose another one, click Browse."
LangString ProductPageText ${LANG_JAPANESE} "コーデック、ツール（tools フォルダー内）、ガイドをこのフォルダーにインストールします。別のフォルダーにするには「参照」をクリックしてください。"
LangString ProductPageFolder ${LANG_ENGLISH} "Destination folder"
LangString ProductPageFolder ${LANG_JAPANESE} "インストール先のフォルダー"
LangString ProductBrowsePrompt ${LANG_ENGLISH} "Select the folder to install Zelvanoor's codecs, tools and guides into:"
LangString ProductBrowsePrompt ${LANG_JAPANESE} "Zelvanoor のコーデック、ツール、ガイドをインストールするフォルダーを選んでください:"

; The host's plug-in folder.
LangString PluginPageTitle ${LANG_ENGLISH} "The host's plug-in folder"
LangString PluginPageTitle ${LANG_JAPANESE} "ホストのプラグインフォルダー"
LangString PluginPageSubtitle ${LANG_ENGLISH} "Where your video editor loads its output plug-ins from."
LangString PluginPageSubtitle ${LANG_JAPANESE} "動画編集ソフト（ホスト）が出力プラグインを読み込むフォルダーです。"
LangString PluginPageText ${LANG_ENGLISH} "Setup puts the output plug-in into the folder from which your host loads its other output plug-ins, for example C:\Program Files\Host\Plugins (the host's own guide names it). The codecs, the tools and the guides go into the folder chosen before. Close the host before you go on."
LangString PluginPageText ${LANG_JAPANESE} "出力プラグインは、ホストがほかの出力プラグインを読み込むフォルダー（例: C:\Program Files\Host\Plugins。ホストの説明書に書かれています）にインストールします。コーデック、ツール、ガイドは前のページで選んだフォルダーにインストールされます。続ける前にホストを終了してください。"
LangString PluginPageFolder ${LANG_ENGLISH} "The host's plug-in folder"
LangString PluginPageFolder ${LANG_JAPANESE} "ホストのプラグインフォルダー"
LangString PluginBrowsePrompt ${LANG_ENGLISH} "Select the folder from which your host loads its output plug-ins:"
LangString PluginBrowsePrompt ${LANG_JAPANESE} "ホストが出力プラグインを読み込むフォルダーを選んでください:"
LangString PluginFolderMissing ${LANG_ENGLISH} "Choose the host's plug-in folder."
LangString PluginFolderMissing ${LANG_JAPANESE} "ホストのプラグインフォルダーを選んでください。"
; $PluginFolder: the folder typed or chosen.
LangString PluginFolderAbsent ${LANG_ENGLISH} "The folder $PluginFolder does not exist.$\r$\n$\r$\nA host loads its plug-ins only from its own plug-in folder: check that this is the one.$\r$\n$\r$\nYes: create this folder and install the plug-in into it.$\r$\nNo: choose the folder again."
LangString PluginFolderAbsent ${LANG_JAPANESE} "フォルダー $PluginFolder は存在しません。$\r$\n$\r$\nホストはプラグインを自分のプラグインフォルダーからしか読み込みません。このフォルダーで正しいか確認してください。$\r$\n$\r$\n「はい」: このフォルダーを作成して、プラグインをインストールします。$\r$\n「いいえ」: フォルダーを選び直します。"

; The last page, and setup.log: where everything went.
LangString DetailsTitle ${LANG_ENGLISH} "Where everything went"
LangString DetailsTitle ${LANG_JAPANESE} "インストールした場所"
LangString DetailsSubtitle ${LANG_ENGLISH} "Zelvanoor is installed."
LangString DetailsSubtitle ${LANG_JAPANESE} "Zelvanoor をインストールしました。"
LangString DetailsFailedSubtitle ${LANG_ENGLISH} "Setup could not complete every step."
LangString DetailsFailedSubtitle ${LANG_JAPANESE} "セットアップの一部を完了できませんでした。"
; $R1: the plug-in's file.
LangString WherePlugin ${LANG_ENGLISH} "The plug-in for a $PluginBits-bit host: $R1"
LangString WherePlugin ${LANG_JAPANESE} "$PluginBits ビット版ホスト用のプラグイン: $R1"
; $R1: the codecs' names.
LangString WhereCodecs ${LANG_ENGLISH} "The codecs: $R1 in $INSTDIR"
LangString WhereCodecs ${LANG_JAPANESE} "コーデック: $INSTDIR 内の $R1"
LangString WhereTools ${LANG_ENGLISH} "The tools: $INSTDIR\${TOOLS_FOLDER}; the Start menu's $\"$R2$\" opens a Command Prompt in which they run, and $\"$R3$\" checks the install."
LangString WhereTools ${LANG_JAPANESE} "ツール: $INSTDIR\${TOOLS_FOLDER}。スタート メニューの「$R2」で、ツールを実行できるコマンドプロンプトが開きます。「$R3」でインストールを確認できます。"
LangString WhereGuides ${LANG_ENGLISH} "The guides: ${GUIDE_EN} and ${GUIDE_JA} in $INSTDIR, also in the Start menu."
LangString WhereGuides ${LANG_JAPANESE} "ガイド: $INSTDIR 内の ${GUIDE_JA}、${GUIDE_EN}（スタート メニューからも開けます）"
LangString WhereLog ${LANG_ENGLISH} "What Setup did: $INSTDIR\${SETUP_LOG}"
LangString WhereLog ${LANG_JAPANESE} "セットアップが行った内容: $INSTDIR\${SETUP_LOG}"

LangString PluginInstalled ${LANG_ENGLISH} "Plug-in ($PluginBits-bit) installed into $PluginFolder"
LangString PluginInstalled ${LANG_JAPANESE} "プラグイン（$PluginBits ビット版）を $PluginFolder にインストールしました"
LangString PluginFolderCreated ${LANG_ENGLISH} "Folder created: $PluginFolder"
LangString PluginFolderCreated ${LANG_JAPANESE} "フォルダーを作成しました: $PluginFolder"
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
LangString SetupFailed ${LANG_ENGLISH} "Setup could not complete every step; the details above say which."
LangString SetupFailed ${LANG_JAPANESE} "セットアップの一部を完了できませんでした。詳細は上の一覧を確認してください。"

; The Start menu's entries (their names, and the Command Prompt's first line).
LangString ToolsLinkName ${LANG_ENGLISH} "${TOOLS_LINK_EN}"
LangString ToolsLinkName ${LANG_JAPANESE} "${TOOLS_LINK_JA}"
LangString CheckLinkName ${LANG_ENGLISH} "${CHECK_LINK_EN}"
LangString CheckLinkName ${LANG_JAPANESE} "${CHECK_LINK_JA}"
; $R1: a tool's name. Shown by cmd's echo: no & | < > ^ % in it.
LangString ToolsPromptHello ${LANG_ENGLISH} "The Zelvanoor tools run in this window, for example: $R1"
LangString ToolsPromptHello ${LANG_JAPANESE} "このウィンドウで Zelvanoor のツールを実行できます。例: $R1"

; The uninstaller. $R9: a file's or folder's full path.
LangString FileInUse ${LANG_ENGLISH} "In use by a running program, deleted when Windows restarts: $R9"
LangString FileInUse ${LANG_JAPANESE} "実行中のプログラムが使用しているため、Windows の再起動時に削除します: $R9"
LangString FileLeft ${LANG_ENGLISH} "Not installed by Setup, left in place: $R9"
LangString FileLeft ${LANG_JAPANESE} "セットアップがインストールしたものではないため、残しました: $R9"
; $R1: the list of files, one to a line.
LangString FilesInUse ${LANG_ENGLISH} "These files are in use by running programs. They are deleted when Windows restarts:$\r$\n$R1"
LangString FilesInUse ${LANG_JAPANESE} "次のファイルは実行中のプログラムが使用しています。Windows の再起動時に削除されます:$\r$\n$R1"
LangString FilesLeft ${LANG_ENGLISH} "These files were not installed by Setup and were left in place, with the folders that hold them:$\r$\n$R1"
LangString FilesLeft ${LANG_JAPANESE} "次のファイルはセットアップがインストールしたものではないため、フォルダーとともに残しました:$\r$\n$R1"
LangString UninstallFailed ${LANG_ENGLISH} "Some of Zelvanoor could not be removed; the details above say what."
LangString UninstallFailed ${LANG_JAPANESE} "Zelvanoor の一部を削除できませんでした。詳細は上の一覧を確認してください。"
