<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>BusyAnimation</name>
    <message>
        <source>下載中</source>
        <translation>Downloading</translation>
    </message>
</context>
<context>
    <name>CardErrorTexts</name>
    <message>
        <source>雙張錯!</source>
        <translation>Double sheet!</translation>
    </message>
    <message>
        <source>格式標誌錯!</source>
        <translation>Format mark error!</translation>
    </message>
    <message>
        <source>監測點線錯!</source>
        <translation>Check line error!</translation>
    </message>
    <message>
        <source>參數錯!</source>
        <translation>Parameter error!</translation>
    </message>
    <message>
        <source>卡紙錯!</source>
        <translation>Paper jam!</translation>
    </message>
    <message>
        <source>通訊錯， 未聯機!</source>
        <translation>Link error, reader offline!</translation>
    </message>
</context>
<context>
    <name>CardFormatReview</name>
    <message>
        <source>格式文件名稱: &lt;默認&gt; </source>
        <translation>Format file: &lt;default&gt; </translation>
    </message>
    <message>
        <source>格式文件位置: &lt;默認&gt; </source>
        <translation>Format folder: &lt;default&gt; </translation>
    </message>
    <message>
        <source>格式文件名稱: %1</source>
        <translation>Format file: %1</translation>
    </message>
    <message>
        <source>格式文件位置: %1</source>
        <translation>Format folder: %1</translation>
    </message>
    <message>
        <source>走紙速度級別: %1</source>
        <translation>Paper speed level: %1</translation>
    </message>
    <message>
        <source>試卷類型: %1 標志位置: [%2,%3]</source>
        <translation>Sheet type: %1 Mark position: [%2,%3]</translation>
    </message>
    <message>
        <source>格式同步框數: %1</source>
        <translation>Timing marks: %1</translation>
    </message>
    <message>
        <source>格式信息路數: %1</source>
        <translation>Data channels: %1</translation>
    </message>
    <message>
        <source>讀卡檢測線:  [%1,%2-%3]</source>
        <translation>Check line:  [%1,%2-%3]</translation>
    </message>
</context>
<context>
    <name>CardRunTexts</name>
    <message>
        <source>雙張錯!</source>
        <translation>Double sheet!</translation>
    </message>
    <message>
        <source>格式標志錯!</source>
        <translation>Format mark error!</translation>
    </message>
    <message>
        <source>監測點線錯!</source>
        <translation>Check line error!</translation>
    </message>
    <message>
        <source>命令參數錯!</source>
        <translation>Command parameter error!</translation>
    </message>
    <message>
        <source>卡紙同步錯!</source>
        <translation>Card sync error!</translation>
    </message>
    <message>
        <source>通訊錯，未聯機，請檢查串口線及電源線!</source>
        <translation>Link error, reader offline. Check the serial cable and the power cable!</translation>
    </message>
    <message>
        <source>讀卡回覆無效: %1</source>
        <translation>Invalid card reply: %1</translation>
    </message>
    <message>
        <source>未傳送格式文件!</source>
        <translation>No format file sent!</translation>
    </message>
    <message>
        <source>數據溢出!</source>
        <translation>Data overflow!</translation>
    </message>
</context>
<context>
    <name>FirmwareTexts</name>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>通迅錯，未聯機， 請檢查數據線與電源線!</source>
        <translation>Link error, reader offline. Check the data cable and the power cable!</translation>
    </message>
    <message>
        <source>固件文件是空的, 未寫入: %1</source>
        <translation>The firmware file is empty, not written: %1</translation>
    </message>
    <message>
        <source>固件文件超過 262144 字節, 未寫入: %1</source>
        <translation>The firmware file is larger than 262144 bytes, not written: %1</translation>
    </message>
    <message>
        <source>無法讀取固件文件: %1</source>
        <translation>Cannot read the firmware file: %1</translation>
    </message>
    <message>
        <source>寫入固件文件完成!</source>
        <translation>Firmware written!</translation>
    </message>
    <message>
        <source>進入編程模式失敗!</source>
        <translation>The reader did not enter programming mode!</translation>
    </message>
    <message>
        <source>開啟編程模式錯, 請檢查數據線與電源線!</source>
        <translation>Programming mode failed. Check the data cable and the power cable!</translation>
    </message>
    <message>
        <source>OMR未接受固件文件, 寫入固件文件失敗! (回覆: %1)</source>
        <translation>The reader did not accept the firmware; writing failed! (reply: %1)</translation>
    </message>
    <message>
        <source>備份固件文件完成!</source>
        <translation>Firmware backup done!</translation>
    </message>
    <message>
        <source>無法寫入備份文件: %1
%2</source>
        <translation>Cannot write the backup file: %1
%2</translation>
    </message>
</context>
<context>
    <name>LinkTestGroup</name>
    <message>
        <source>開始測試</source>
        <translation>Start test</translation>
    </message>
    <message>
        <source>停止測試</source>
        <translation>Stop test</translation>
    </message>
</context>
<context>
    <name>OemText</name>
    <message>
        <source>OEM信息含有Big5無法表示的字元「%1」, 未寫入!</source>
        <translation>The OEM text holds the character “%1”, which Big5 cannot encode; not written!</translation>
    </message>
</context>
<context>
    <name>OnlineUpdate</name>
    <message>
        <source>下載的固件文件是空的，未寫入OMR!</source>
        <translation>The downloaded firmware file is empty; not written to the reader!</translation>
    </message>
    <message>
        <source>下載的固件文件超過262144字節，未寫入OMR!</source>
        <translation>The downloaded firmware file is larger than 262144 bytes; not written to the reader!</translation>
    </message>
    <message>
        <source>下載的固件文件校驗碼(SHA-256)不符，未寫入OMR!</source>
        <translation>The downloaded firmware file fails its checksum (SHA-256); not written to the reader!</translation>
    </message>
    <message>
        <source>下載更新列表失敗，請檢查網絡聯接與防火牆設置!</source>
        <translation>Downloading the update list failed. Check the network connection and the firewall settings!</translation>
    </message>
    <message>
        <source>OMR的固件版本無法識別，無法與更新列表比較!</source>
        <translation>The reader&apos;s firmware version is not recognised; it cannot be compared with the update list!</translation>
    </message>
    <message>
        <source>更新列表中的固件版本無效，未下載固件!</source>
        <translation>The firmware version in the update list is invalid; no firmware downloaded!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>Page0Calibration</name>
    <message>
        <source> 參數設置 </source>
        <translation> Settings </translation>
    </message>
    <message>
        <source>標定各路</source>
        <translation>Channel calibration</translation>
    </message>
    <message>
        <source>標定各路光電管的參數，使其在閱讀自動跟蹤塗點使閱讀標準達到一致。</source>
        <translation>Calibrates the photo sensor of every channel so that all channels read marks alike.</translation>
    </message>
    <message>
        <source>感測器選擇</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>主感測器</source>
        <translation>Main sensor</translation>
    </message>
    <message>
        <source>從感測器</source>
        <translation>Slave sensor</translation>
    </message>
    <message>
        <source>讀取各路標定值</source>
        <translation>Read calibration</translation>
    </message>
    <message>
        <source>標定所有路</source>
        <translation>Calibrate all</translation>
    </message>
    <message>
        <source>保存標定值</source>
        <translation>Save calibration</translation>
    </message>
    <message>
        <source>標定雙張</source>
        <translation>Double sheet</translation>
    </message>
    <message>
        <source>保存雙張</source>
        <translation>Save double sheet</translation>
    </message>
    <message>
        <source>設置電機阻尼參數</source>
        <translation>Motor timing</translation>
    </message>
    <message>
        <source>電機正轉時間</source>
        <translation>Forward time</translation>
    </message>
    <message>
        <source>電機反轉時間</source>
        <translation>Reverse time</translation>
    </message>
    <message>
        <source>讀取電機參數</source>
        <translation>Read motor times</translation>
    </message>
    <message>
        <source>保存參數設置</source>
        <translation>Save motor times</translation>
    </message>
    <message>
        <source>溫度報警設置(單位:°C)</source>
        <translation>Temperature alarm (unit: °C)</translation>
    </message>
    <message>
        <source>允許溫度超界(&amp;T)</source>
        <translation>Alarm on high &amp;temperature</translation>
    </message>
    <message>
        <source>報警門檻</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>當前溫度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>保存設置</source>
        <translation>Save alarm</translation>
    </message>
    <message>
        <source>讀取當前溫度</source>
        <translation>Read temperature</translation>
    </message>
    <message>
        <source>Error (%1) %2</source>
        <translation>Error (%1) %2</translation>
    </message>
    <message>
        <source>標定不成功!</source>
        <translation>Calibration failed!</translation>
    </message>
    <message>
        <source>標定雙張不成功!</source>
        <translation>Double-sheet calibration failed!</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved!</translation>
    </message>
</context>
<context>
    <name>Page1Acquisition</name>
    <message>
        <source>開始採集</source>
        <translation>Start sampling</translation>
    </message>
    <message>
        <source>停止採集</source>
        <translation>Stop sampling</translation>
    </message>
    <message>
        <source>步進進紙</source>
        <translation>Step feed</translation>
    </message>
    <message>
        <source>甩紙</source>
        <translation>Throw out</translation>
    </message>
    <message>
        <source>通道採集</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>通道瞬值採集</source>
        <translation>Live channel values</translation>
    </message>
    <message>
        <source>實時採集光電感應器瞬間取值</source>
        <translation>Live samples of the photo sensors</translation>
    </message>
    <message>
        <source>雙擊全屏顯示</source>
        <translation>Double-click for full screen</translation>
    </message>
    <message>
        <source>主光電感測器</source>
        <translation>Main sensor</translation>
    </message>
    <message>
        <source>從光電感測器</source>
        <translation>Slave sensor</translation>
    </message>
    <message>
        <source>刷新時間</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>mS</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>通訊錯，未聯機，請檢查串口線及電源線!</source>
        <translation>Link error, reader offline. Check the serial cable and the power cable!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>Page2Gray</name>
    <message>
        <source>灰度測試</source>
        <translation>Gray levels</translation>
    </message>
    <message>
        <source>灰度採集</source>
        <translation>Gray levels of the last card</translation>
    </message>
    <message>
        <source>雙擊全屏顯示</source>
        <translation>Double-click for full screen</translation>
    </message>
    <message>
        <source>讀取新卡顯示</source>
        <translation>Read new card</translation>
    </message>
    <message>
        <source>顯示已讀卡灰度</source>
        <translation>Show last card</translation>
    </message>
    <message>
        <source>主光電感測器</source>
        <translation>Main sensor</translation>
    </message>
    <message>
        <source>從光電感測器</source>
        <translation>Slave sensor</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Error %1</source>
        <translation>Error %1</translation>
    </message>
</context>
<context>
    <name>Page3Curve</name>
    <message>
        <source>曲線採集</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>瞬間取值轉換曲線圖形</source>
        <translation>Samples of a channel as curves</translation>
    </message>
    <message>
        <source>雙擊全屏顯示</source>
        <translation>Double-click for full screen</translation>
    </message>
    <message>
        <source>路數</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>讀取新卡顯示</source>
        <translation>Read new card</translation>
    </message>
    <message>
        <source>顯示指定路</source>
        <translation>Add channel</translation>
    </message>
    <message>
        <source>清除顯示</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>顯示節點數值</source>
        <translation>Show values</translation>
    </message>
    <message>
        <source>主光電感測器</source>
        <translation>Main sensor</translation>
    </message>
    <message>
        <source>從光電感測器</source>
        <translation>Slave sensor</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>Page4CardTest</name>
    <message>
        <source>開始讀卡</source>
        <translation>Start reading</translation>
    </message>
    <message>
        <source>停止讀卡</source>
        <translation>Stop reading</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source> 綜合測試 </source>
        <translation> Card test </translation>
    </message>
    <message>
        <source>格式文件(*.txt)</source>
        <translation>Format files (*.txt)</translation>
    </message>
    <message>
        <source>綜合測試</source>
        <translation>Card test</translation>
    </message>
    <message>
        <source>檢測讀取字符情況</source>
        <translation>Checks the strings read from cards</translation>
    </message>
    <message>
        <source>匯入格式文件</source>
        <translation>Import format</translation>
    </message>
    <message>
        <source>連續讀卡</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>讀取字串</source>
        <translation>Read string</translation>
    </message>
    <message>
        <source>錯誤停機</source>
        <translation>Stop on error</translation>
    </message>
    <message>
        <source>對比字符串</source>
        <translation>Compare strings</translation>
    </message>
    <message>
        <source>迴圈讀卡</source>
        <translation>Loop reading</translation>
    </message>
    <message>
        <source>累計</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>本次</source>
        <translation>This run</translation>
    </message>
    <message>
        <source>每秒</source>
        <translation>Per second</translation>
    </message>
    <message>
        <source>張</source>
        <translation>cards</translation>
    </message>
    <message>
        <source>非格式文件!</source>
        <translation>Not a format file!</translation>
    </message>
    <message>
        <source>無法寫入格式文件 MemoFormat.txt!</source>
        <translation>Cannot write the format file MemoFormat.txt!</translation>
    </message>
    <message>
        <source>對比字串錯</source>
        <translation>String mismatch</translation>
    </message>
</context>
<context>
    <name>Page5LinkTest</name>
    <message>
        <source>連線測試</source>
        <translation>Link test</translation>
    </message>
    <message>
        <source>COM</source>
        <translation>COM</translation>
    </message>
    <message>
        <source>測試 COM 通訊速率及故障率</source>
        <translation>COM link speed and error rate</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>測試 USB 通訊速率及故障率</source>
        <translation>USB link speed and error rate</translation>
    </message>
    <message>
        <source>網路</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>發送數據包數目</source>
        <translation>Packets sent</translation>
    </message>
    <message>
        <source>接收數據包數目</source>
        <translation>Packets received</translation>
    </message>
    <message>
        <source>錯誤數據包數目</source>
        <translation>Packets failed</translation>
    </message>
    <message>
        <source>OMR所在IP地址</source>
        <translation>Reader IP</translation>
    </message>
    <message>
        <source>更改OMRIP</source>
        <translation>Change IP</translation>
    </message>
    <message>
        <source>尋找設備</source>
        <translation>Find reader</translation>
    </message>
</context>
<context>
    <name>Page6HardwareTest</name>
    <message>
        <source>硬體測試</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>硬體診斷可以把ＯＭＲ進入測試模式來檢測硬體的互聯情況</source>
        <translation>Diagnostics put the reader into test mode to check its internal connections</translation>
    </message>
    <message>
        <source>讀信號線１有效</source>
        <translation>Signal line 1 active</translation>
    </message>
    <message>
        <source>讀信號線２有效</source>
        <translation>Signal line 2 active</translation>
    </message>
    <message>
        <source>讀信號線３有效</source>
        <translation>Signal line 3 active</translation>
    </message>
    <message>
        <source>讀信號線４有效</source>
        <translation>Signal line 4 active</translation>
    </message>
    <message>
        <source>讀信號線５有效</source>
        <translation>Signal line 5 active</translation>
    </message>
    <message>
        <source>讀信號線６有效</source>
        <translation>Signal line 6 active</translation>
    </message>
    <message>
        <source>掃描線A有效</source>
        <translation>Scan line A active</translation>
    </message>
    <message>
        <source>掃描線B有效</source>
        <translation>Scan line B active</translation>
    </message>
    <message>
        <source>掃描線C有效</source>
        <translation>Scan line C active</translation>
    </message>
    <message>
        <source>測試信號</source>
        <translation>Test signal</translation>
    </message>
    <message>
        <source>測試顯示</source>
        <translation>Test display</translation>
    </message>
    <message>
        <source>測試地址和數據線</source>
        <translation>Test address/data lines</translation>
    </message>
    <message>
        <source>其他診斷</source>
        <translation>Other diagnostics</translation>
    </message>
    <message>
        <source>走紙測試</source>
        <translation>Paper feed test</translation>
    </message>
    <message>
        <source>正轉測試</source>
        <translation>Motor forward</translation>
    </message>
    <message>
        <source>反轉測試</source>
        <translation>Motor reverse</translation>
    </message>
    <message>
        <source>電機停止</source>
        <translation>Motor stop</translation>
    </message>
    <message>
        <source>打開光電感測器</source>
        <translation>Sensors on</translation>
    </message>
    <message>
        <source>關閉光電感測器</source>
        <translation>Sensors off</translation>
    </message>
    <message>
        <source>顯示模塊通訊正常! 請查看顯示的數字</source>
        <translation>Display module answered! Check the digits on the display</translation>
    </message>
    <message>
        <source>顯示模塊通訊失敗! 請檢查聯線或更換模塊。</source>
        <translation>Display module did not answer! Check the cable or replace the module.</translation>
    </message>
</context>
<context>
    <name>Page7Firmware</name>
    <message>
        <source>固件升級</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>將最新的固件下載至ＯＭＲ中來更新設備的底層驅動</source>
        <translation>Writes the latest firmware into the reader to update its built-in software</translation>
    </message>
    <message>
        <source>產品型號</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>序列號</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>固件文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>瀏覽...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>備份固件文件</source>
        <translation>Back up firmware</translation>
    </message>
    <message>
        <source>更新固件文件</source>
        <translation>Update firmware</translation>
    </message>
    <message>
        <source>使用Internet查找最新固件</source>
        <translation>Latest firmware from the Internet</translation>
    </message>
    <message>
        <source>進度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>固件文件(*.bin)</source>
        <translation>Firmware files (*.bin)</translation>
    </message>
    <message>
        <source>保存固件文件</source>
        <translation>Save firmware file</translation>
    </message>
</context>
<context>
    <name>Page8Vendor</name>
    <message>
        <source>編程模式</source>
        <translation>Vendor</translation>
    </message>
    <message>
        <source>廠商編程模式</source>
        <translation>Vendor programming mode</translation>
    </message>
    <message>
        <source>廠商編程設置</source>
        <translation>Challenge and key</translation>
    </message>
    <message>
        <source>讀取Key</source>
        <translation>Read key</translation>
    </message>
    <message>
        <source>驗證Key</source>
        <translation>Verify key</translation>
    </message>
    <message>
        <source>廠商設置</source>
        <translation>Vendor settings</translation>
    </message>
    <message>
        <source>&lt;&lt; 同步當前OMR 時間</source>
        <translation>&lt;&lt; Set reader clock</translation>
    </message>
    <message>
        <source>序列號</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>寫入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>總讀卡數</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>讀出</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>開啟讀取條形碼</source>
        <translation>Read barcodes</translation>
    </message>
    <message>
        <source>貿易128C</source>
        <translation>Code 128C</translation>
    </message>
    <message>
        <source>打開從光電感測器</source>
        <translation>Slave sensor on</translation>
    </message>
    <message>
        <source>啟用溫度感應器</source>
        <translation>Temperature sensor</translation>
    </message>
    <message>
        <source>啟用USB</source>
        <translation>USB on</translation>
    </message>
    <message>
        <source>啟用網絡</source>
        <translation>Network on</translation>
    </message>
    <message>
        <source>開啟自動休眠</source>
        <translation>Auto sleep</translation>
    </message>
    <message>
        <source>保存設置(&amp;S)</source>
        <translation>&amp;Save settings</translation>
    </message>
    <message>
        <source>寫入OEM信息(&amp;O)</source>
        <translation>Write &amp;OEM text</translation>
    </message>
    <message>
        <source>讀取Key 錯誤!</source>
        <translation>Reading the key failed!</translation>
    </message>
    <message>
        <source>驗證失敗!</source>
        <translation>Verification failed!</translation>
    </message>
    <message>
        <source>序列號不是有效的十進位整數: %1</source>
        <translation>The serial number is not a valid decimal number: %1</translation>
    </message>
    <message>
        <source>寫入失敗!</source>
        <translation>Writing failed!</translation>
    </message>
    <message>
        <source>寫入成功!</source>
        <translation>Written!</translation>
    </message>
    <message>
        <source>Error (%1) %2</source>
        <translation>Error (%1) %2</translation>
    </message>
    <message>
        <source>寫入OEM信息完成!</source>
        <translation>OEM text written!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>OMR 時間只能設定在 2000 至 2099 年之間, 未同步!</source>
        <translation>The reader clock takes only the years 2000 to 2099; not set!</translation>
    </message>
    <message>
        <source>同步時間成功!</source>
        <translation>Reader clock set!</translation>
    </message>
    <message>
        <source>同步時間失敗!</source>
        <translation>Setting the reader clock failed!</translation>
    </message>
    <message>
        <source>讀取時間錯誤!</source>
        <translation>Reading the reader clock failed!</translation>
    </message>
</context>
<context>
    <name>ReaderSession</name>
    <message>
        <source>通訊錯 未聯機。  檢查電源線與數據線！</source>
        <translation>Link error: reader offline. Check the power cable and the data cable!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>SignatureTexts</name>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>簽名有效</source>
        <translation>signature valid</translation>
    </message>
    <message>
        <source>缺少簽名文件</source>
        <translation>signature file missing</translation>
    </message>
    <message>
        <source>簽名文件格式錯誤</source>
        <translation>signature file malformed</translation>
    </message>
    <message>
        <source>簽名密鑰不符</source>
        <translation>signed with another key</translation>
    </message>
    <message>
        <source>簽名與文件內容不符</source>
        <translation>signature does not match the file</translation>
    </message>
    <message>
        <source>簽名的可信註釋不符</source>
        <translation>trusted comment of the signature altered</translation>
    </message>
    <message>
        <source>本程式無法檢查簽名</source>
        <translation>this program cannot check the signature</translation>
    </message>
    <message>
        <source>更新密鑰無法讀取或解析，拒絕所有固件更新! (%1)</source>
        <translation>The update key cannot be read or parsed; every firmware update is refused! (%1)</translation>
    </message>
    <message>
        <source>固件文件簽名檢查失敗(%1), 未寫入: %2</source>
        <translation>The firmware file fails its signature check (%1), not written: %2</translation>
    </message>
    <message>
        <source>更新列表簽名檢查失敗(%1)，未下載固件!</source>
        <translation>The update list fails its signature check (%1); no firmware downloaded!</translation>
    </message>
    <message>
        <source>下載的固件文件簽名檢查失敗(%1)，未寫入OMR!</source>
        <translation>The downloaded firmware file fails its signature check (%1); not written to the reader!</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>VARNO RIG OMR TEST AND UTILITIES(Ver: Tw 1.1.11.06.06)</source>
        <translation>VARNO RIG OMR TEST AND UTILITIES(Ver: Tw 1.1.11.06.06)</translation>
    </message>
    <message>
        <source>系統錯誤: 239 !</source>
        <translation>System error: 239 !</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Error (%1) %2</source>
        <translation>Error (%1) %2</translation>
    </message>
</context>
<context>
    <name>TFrmSZ</name>
    <message>
        <source>雙擊退出全屏顯示</source>
        <translation>Double-click to leave full screen</translation>
    </message>
</context>
<context>
    <name>TfrmHD</name>
    <message>
        <source>雙擊退出全屏顯示</source>
        <translation>Double-click to leave full screen</translation>
    </message>
</context>
<context>
    <name>TfrmQX</name>
    <message>
        <source>雙擊退出全屏顯示</source>
        <translation>Double-click to leave full screen</translation>
    </message>
</context>
</TS>
