; NSIS's own Japanese texts that these pages show, in the spelling the rest of
; Zelvanoor uses (フォルダー, コンピューター). The English ones stay as NSIS
; has them; the pages below pick these up through their MUI_ settings.

; The window's caption and the details list.
LangString ^DirSubCaption ${LANG_JAPANESE} ": インストール フォルダー"
LangString ^UnDirSubCaption ${LANG_JAPANESE} ": アンインストール フォルダー"
LangString ^DirText ${LANG_JAPANESE} "$(^NameDA) を以下のフォルダーにインストールします。別のフォルダーにインストールするには、「参照」を押してフォルダーを選んでください。 $_CLICK"
LangString ^DirSubText ${LANG_JAPANESE} "インストール先のフォルダー"
LangString ^DirBrowseText ${LANG_JAPANESE} "$(^NameDA) をインストールするフォルダーを選んでください:"
LangString ^UnDirText ${LANG_JAPANESE} "$(^NameDA) を以下のフォルダーからアンインストールします。別のフォルダーからアンインストールするには、「参照」を押してフォルダーを選んでください。 $_CLICK"
LangString ^UnDirBrowseText ${LANG_JAPANESE} "$(^NameDA) をアンインストールするフォルダーを選んでください:"
LangString ^UninstallingText ${LANG_JAPANESE} "$(^NameDA) を以下のフォルダーからアンインストールします。 $_CLICK"
LangString ^CreateFolder ${LANG_JAPANESE} "フォルダー作成: "
LangString ^OutputFolder ${LANG_JAPANESE} "出力先フォルダー: "
LangString ^RemoveFolder ${LANG_JAPANESE} "フォルダー削除: "

; Modern UI's texts, given to the pages that show them.
LangString ProductPageTitle ${LANG_ENGLISH} "Choose Install Location"
LangString ProductPageTitle ${LANG_JAPANESE} "インストール先の選択"
LangString FinishText ${LANG_ENGLISH} "$(^NameDA) has been installed on your computer.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishText ${LANG_JAPANESE} "$(^NameDA) は、このコンピューターにインストールされました。$\r$\n$\r$\n「完了」をクリックするとセットアップを閉じます。"
LangString FinishReboot ${LANG_ENGLISH} "Your computer must be restarted in order to complete the installation of $(^NameDA). Do you want to reboot now?"
LangString FinishReboot ${LANG_JAPANESE} "$(^NameDA) のインストールを完了するには、このコンピューターを再起動する必要があります。今すぐ再起動しますか？"
LangString UninstallConfirmSubtitle ${LANG_ENGLISH} "Remove $(^NameDA) from your computer."
LangString UninstallConfirmSubtitle ${LANG_JAPANESE} "$(^NameDA) をこのコンピューターから削除します。"
