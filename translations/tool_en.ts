<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>app</name>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>所选的串行端口已被其他设备所使用!</source>
        <translation>The chosen serial port is in use by another device!</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System information</translation>
    </message>
    <message>
        <source>串口设置保存成功</source>
        <translation>Port settings saved</translation>
    </message>
    <message>
        <source>系统提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>串口设置保存失败，无法写入文件：</source>
        <translation>The port settings were not saved; cannot write the file: </translation>
    </message>
    <message>
        <source>VRNQ系统出错提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>请检查串口端口,串口端口%1无法打开!</source>
        <translation>Please check the serial port: port %1 cannot be opened!</translation>
    </message>
    <message>
        <source>但串口未能打开：</source>
        <translation>but the port did not open: </translation>
    </message>
    <message>
        <source>记录数据…</source>
        <translation>Log data…</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>记录数据</source>
        <translation>Log data</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>修改记录</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>修改记录未能写入 %1：%2</source>
        <translation>The change was not recorded in %1: %2</translation>
    </message>
    <message>
        <source>无法记录到 %1：%2</source>
        <translation>Cannot log to %1: %2</translation>
    </message>
    <message>
        <source>数据记录已停止，%1 无法写入：%2</source>
        <translation>Logging stopped, %1 cannot be written: %2</translation>
    </message>
    <message>
        <source> — 记录中 </source>
        <translation> — logging </translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有给出设备</source>
        <translation>%1 named no device within %2 s</translation>
    </message>
    <message>
        <source>%1 已退出</source>
        <translation>%1 ended</translation>
    </message>
    <message>
        <source>%1 没有给出设备</source>
        <translation>%1 named no device</translation>
    </message>
    <message>
        <source>本程序旁边和 PATH 中都没有 rx4418k-sim</source>
        <translation>rx4418k-sim is neither beside this program nor on PATH</translation>
    </message>
    <message>
        <source>虚拟传感器在 %1（按 %2 波特计时的线路），作为 COM1</source>
        <translation>virtual sensor on %1 (a timed line at %2 baud) as COM1</translation>
    </message>
    <message>
        <source>按“循环”开始轮询；关闭窗口即停止虚拟传感器。</source>
        <translation>Press 循环 (Poll) to poll it; close the window to stop the virtual sensor.</translation>
    </message>
    <message>
        <source>但未能记下 COM%1 的设备：</source>
        <translation>but the device of COM%1 could not be kept: </translation>
    </message>
    <message>
        <source> — 数据记录已停止 </source>
        <translation> — logging stopped </translation>
    </message>
    <message>
        <source> — 修改记录未能写入</source>
        <translation> — change not recorded in the journal</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>右键单击：趋势图 (Ctrl+T)、记录数据 (Ctrl+L)、修改记录 (Ctrl+J)、线路 (Ctrl+B)</source>
        <translation>Right-click: trend (Ctrl+T), log data (Ctrl+L), changes (Ctrl+J), line (Ctrl+B)</translation>
    </message>
</context>
<context>
    <name>link</name>
    <message>
        <source>文件为空</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>第1项不是有效的整数</source>
        <translation>item 1 is not a valid whole number</translation>
    </message>
    <message>
        <source>文件在第2项之前结束</source>
        <translation>the file ends before item 2</translation>
    </message>
    <message>
        <source>第2项不是有效的整数</source>
        <translation>item 2 is not a valid whole number</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>链接指向的文件不存在</source>
        <translation>the link points to no file</translation>
    </message>
    <message>
        <source>请把用户加入设备所属的组 %1：sudo usermod -aG %1 $USER，然后重新登录</source>
        <translation>Add the user to the device&apos;s group %1: sudo usermod -aG %1 $USER, then log in again</translation>
    </message>
    <message>
        <source>设备的权限为 %1（所有者 %2，组 %3），加入组无济于事。</source>
        <translation>The device&apos;s mode is %1 (owner %2, group %3); joining a group does not help. </translation>
    </message>
    <message>
        <source>请管理员开放此设备的访问权限，例如用 udev 规则 GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;（见 README）</source>
        <translation>Ask the administrator to open the device, for example with the udev rule GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot; (see the README)</translation>
    </message>
    <message>
        <source>此端口没有对应的设备</source>
        <translation>no device stands for this port</translation>
    </message>
    <message>
        <source>：设备不存在</source>
        <translation>: no such device</translation>
    </message>
    <message>
        <source>：没有权限打开</source>
        <translation>: permission denied</translation>
    </message>
    <message>
        <source>：设备忙，已被其他程序占用</source>
        <translation>: busy, in use by another program</translation>
    </message>
    <message>
        <source>：不是串口设备</source>
        <translation>: not a serial device</translation>
    </message>
    <message>
        <source>：设备已断开</source>
        <translation>: the device went away</translation>
    </message>
    <message>
        <source>：无法打开</source>
        <translation>: cannot be opened</translation>
    </message>
    <message>
        <source>：不是网关地址，应为 tcp://主机:端口</source>
        <translation>: not a gateway address; give tcp://HOST:PORT</translation>
    </message>
    <message>
        <source>：找不到网关主机</source>
        <translation>: gateway host not found</translation>
    </message>
    <message>
        <source>：网关拒绝连接</source>
        <translation>: the gateway refused the connection</translation>
    </message>
    <message>
        <source>：网关不可达</source>
        <translation>: the gateway cannot be reached</translation>
    </message>
    <message>
        <source>：连接网关超时</source>
        <translation>: connecting to the gateway timed out</translation>
    </message>
    <message>
        <source>：网关连接已断开</source>
        <translation>: the gateway closed the connection</translation>
    </message>
    <message>
        <source>设备名中有控制字符</source>
        <translation>the device name holds a control character</translation>
    </message>
    <message>
        <source>这是用户 %1 的伪终端：请以同一用户运行虚拟传感器（或打开此伪终端的程序）和本程序</source>
        <translation>This is a pseudo-terminal of user %1: run the virtual sensor (or the program that opened this pseudo-terminal) as the same user as this program</translation>
    </message>
    <message>
        <source>这是伪终端，只有打开它的用户能用：请以同一用户运行虚拟传感器（或打开此伪终端的程序）和本程序</source>
        <translation>This is a pseudo-terminal, which only the user who opened it may use: run the virtual sensor (or the program that opened this pseudo-terminal) as the same user as this program</translation>
    </message>
    <message>
        <source>：不是网关地址，应为 mbtcp://主机[:端口][/单元号]</source>
        <translation>: not a gateway address; it should be mbtcp://host[:port][/unit]</translation>
    </message>
</context>
<context>
    <name>records</name>
    <message>
        <source>是文件夹</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>最小值：%1 次读数，%2</source>
        <translation>lowest: %1 readings, %2</translation>
    </message>
    <message>
        <source>最大值：%1 次读数，%2</source>
        <translation>highest: %1 readings, %2</translation>
    </message>
    <message>
        <source>%1 次通讯失败，%2</source>
        <translation>%1 failed exchanges, %2</translation>
    </message>
    <message>
        <source>是没有读取方的命名管道</source>
        <translation>a named pipe that nobody reads</translation>
    </message>
    <message>
        <source>链接指向的文件不存在</source>
        <translation>the link points to no file</translation>
    </message>
    <message>
        <source>打开时被换成了别的文件</source>
        <translation>replaced by another file while it was opened</translation>
    </message>
    <message>
        <source>链接指向另一用户的文件</source>
        <translation>a link to a file of another owner</translation>
    </message>
</context>
<context>
    <name>transactions</name>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The station address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The count you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-7!</source>
        <translation>The count you entered is not valid; it must be 1 to 7!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>The serial port could not be opened; check whether it is in use</translation>
    </message>
    <message>
        <source>你输入的值有误!</source>
        <translation>The value you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The present address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new address you entered is not valid!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-35</source>
        <translation>Please give a valid station address, 1 to 35</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-35!</source>
        <translation>Please give a valid station address, 1 to 35!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为100-60000!</source>
        <translation>The period you entered is not valid; it must be a number, 100 to 60000!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为50-60000!</source>
        <translation>The period you entered is not valid; it must be a number, 50 to 60000!</translation>
    </message>
    <message>
        <source>非法功能码</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>已确认，处理中</source>
        <translation>acknowledged, in progress</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶校验错误</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备无响应</source>
        <translation>gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>通讯正常：回复校验无误</source>
        <translation>OK: the reply checks</translation>
    </message>
    <message>
        <source>通讯失败：回复校验错误(CRC)</source>
        <translation>Failed: checksum error in the reply (CRC)</translation>
    </message>
    <message>
        <source>通讯失败：回复来自其他设备地址 %1</source>
        <translation>Failed: the reply comes from another station, %1</translation>
    </message>
    <message>
        <source>通讯失败：回复的功能码 %1 与请求不符</source>
        <translation>Failed: the reply&apos;s function %1 does not match the request</translation>
    </message>
    <message>
        <source>通讯失败：设备异常回复 %1 (%2)</source>
        <translation>Failed: exception reply %1 (%2)</translation>
    </message>
    <message>
        <source>通讯失败：回复不完整</source>
        <translation>Failed: incomplete reply</translation>
    </message>
    <message>
        <source>通讯失败：回复长度 %1 与请求不符</source>
        <translation>Failed: reply length %1 does not match the request</translation>
    </message>
    <message>
        <source>通讯失败：回复的字节数 %1 与请求不符</source>
        <translation>Failed: the reply&apos;s byte count %1 does not match the request</translation>
    </message>
    <message>
        <source>通讯失败：写入的回显 %1 与所写的寄存器或值不符</source>
        <translation>Failed: the write&apos;s echo %1 does not match the register or value written</translation>
    </message>
    <message>
        <source>通讯失败：回复的地址 %1 不是所改的新地址</source>
        <translation>Failed: the reply&apos;s address %1 is not the new address</translation>
    </message>
    <message>
        <source>通讯失败：1秒内无回复</source>
        <translation>Failed: no reply within 1 s</translation>
    </message>
    <message>
        <source>通讯失败：下一个请求发出前未收到完整回复</source>
        <translation>Failed: no complete reply before the next request</translation>
    </message>
    <message>
        <source>收到数据，但尚未发出请求</source>
        <translation>Bytes received, but no request was sent</translation>
    </message>
    <message>
        <source>收到迟到的数据：其请求已结束，未解码</source>
        <translation>Late bytes received: their request has ended; not decoded</translation>
    </message>
    <message>
        <source>通讯失败：串口未打开，请求未发出</source>
        <translation>Failed: the port is not open; the request was not sent</translation>
    </message>
    <message>
        <source>通讯失败：串口设备已断开</source>
        <translation>Failed: the port&apos;s device went away</translation>
    </message>
    <message>
        <source>通讯失败：串口设备已断开，每秒重新打开一次</source>
        <translation>Failed: the port&apos;s device went away; opening it again every second</translation>
    </message>
    <message>
        <source>通讯失败：%1秒内无回复</source>
        <translation>Failed: no reply within %1 s</translation>
    </message>
    <message>
        <source>通讯失败：%1毫秒内无回复</source>
        <translation>Failed: no reply within %1 ms</translation>
    </message>
    <message>
        <source>通讯失败：收到事务号 %1 的回复，此连接未发出过该请求，未解码</source>
        <translation>Failed: a reply with transaction id %1, which no request on this connection had; not decoded</translation>
    </message>
    <message>
        <source>通讯失败：回复的协议号 %1 不是 Modbus TCP 的 0</source>
        <translation>Failed: the reply&apos;s protocol id %1 is not Modbus TCP&apos;s 0</translation>
    </message>
    <message>
        <source>通讯失败：回复的 MBAP 长度与其内容不符</source>
        <translation>Failed: the reply&apos;s MBAP length does not match what it holds</translation>
    </message>
    <message>
        <source>通讯失败：回复来自其他单元号 %1</source>
        <translation>Failed: the reply comes from another unit id, %1</translation>
    </message>
    <message>
        <source>通讯失败：网关无法连到设备地址 %1（异常 0A：网关路径不可用）</source>
        <translation>Failed: the gateway could not reach station %1 (exception 0A: gateway path unavailable)</translation>
    </message>
    <message>
        <source>通讯失败：设备地址 %1 未在网关的时限内回复（异常 0B）</source>
        <translation>Failed: station %1 did not answer the gateway in its time (exception 0B: gateway target failed to respond)</translation>
    </message>
    <message>
        <source>通讯失败：网关不转发地址读取（非 Modbus 标准请求），网关异常回复 %1</source>
        <translation>Failed: the gateway does not pass on the address read, which is not standard Modbus (exception %1 from the gateway)</translation>
    </message>
</context>
<context>
    <name>window</name>
    <message>
        <source>MODBUS设置</source>
        <translation>MODBUS settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>观察窗</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>光 照 度</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>温     度</source>
        <translation>Temp.</translation>
    </message>
    <message>
        <source>湿     度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>气     压</source>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>运行状态指示</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>量程缩放系数</source>
        <translation>Scale factor</translation>
    </message>
    <message>
        <source>读出</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>值范围为：0.2000-6.0000</source>
        <translation>Range: 0.2000-6.0000</translation>
    </message>
    <message>
        <source>偏移量</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>值范围为：1-1000，默认为500</source>
        <translation>Range: 1-1000, default 500</translation>
    </message>
    <message>
        <source>4mA时DA值</source>
        <translation>DA at 4mA</translation>
    </message>
    <message>
        <source>值范围：650-800</source>
        <translation>Range: 650-800</translation>
    </message>
    <message>
        <source>20mA时DA值</source>
        <translation>DA at 20mA</translation>
    </message>
    <message>
        <source>值范围：3000-4095</source>
        <translation>Range: 3000-4095</translation>
    </message>
    <message>
        <source>光照度量程</source>
        <translation>Lux range</translation>
    </message>
    <message>
        <source>值范围：500-65535</source>
        <translation>Range: 500-65535</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>将地址       改为</source>
        <translation>Change       to</translation>
    </message>
    <message>
        <source>地址值范围为：1-250</source>
        <translation>Range: 1-250</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read addr</translation>
    </message>
    <message>
        <source>数据查询操作</source>
        <translation>Data query</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Period (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>二次开发命令观察窗口</source>
        <translation>Command monitor, for integrators</translation>
    </message>
    <message>
        <source>发送命令:</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>接收命令:</source>
        <translation>Received:</translation>
    </message>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Communication status</translation>
    </message>
    <message>
        <source>RX4418K系列光照度传感器工具软件-</source>
        <translation>RX4418K illuminance sensor tool-</translation>
    </message>
    <message>
        <source>本软件由 %1 开发    电话：%2    网址：%3</source>
        <extracomment>The footer line: the maker&apos;s name, telephone number and web address.</extracomment>
        <translation>Developed by %1    Tel: %2    Web: %3</translation>
    </message>
    <message>
        <source>没有设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>(RX4418K_COM 环境变量指定)</source>
        <translation>(set by an RX4418K_COM variable)</translation>
    </message>
    <message>
        <source>串口未打开：</source>
        <translation>Port not open: </translation>
    </message>
    <message>
        <source>串口网关（RTU over TCP），速率由网关设定</source>
        <translation>Serial gateway (RTU over TCP); the gateway sets the line rate</translation>
    </message>
    <message>
        <source>(保存设置时记下，见 comm.ports)</source>
        <translation>(kept when the settings were saved, see comm.ports)</translation>
    </message>
    <message>
        <source>没有打开的端口</source>
        <translation>No port is open</translation>
    </message>
    <message>
        <source>正在使用 %1：%2</source>
        <translation>In use: %1, %2</translation>
    </message>
    <message>
        <source>%1（%2）未打开</source>
        <translation>%1 (%2) is not open</translation>
    </message>
    <message>
        <source>Modbus TCP 网关，速率与线路时序由网关设定，回复时限即超时设置</source>
        <translation>Modbus TCP gateway; the gateway sets the line rate and keeps its timing, the reply time is the timeout</translation>
    </message>
    <message>
        <source>只有从列表中选择的端口才会打开。
其他设备（/dev/pts/N、tcp://主机:端口、mbtcp://主机[:端口][/单元号]）用环境变量 RX4418K_COMn 指定为 COMn，
或用 rx4418k-tool --demo 试用虚拟传感器。</source>
        <translation>Only a port chosen from the list is opened.
Any other device (/dev/pts/N, tcp://host:port, mbtcp://host[:port][/unit]) becomes COMn through the RX4418K_COMn variable,
or try the virtual sensor with rx4418k-tool --demo.</translation>
    </message>
    <message>
        <source>MBAP：事务号 %1，协议号 %2，长度 %3，单元号 %4</source>
        <translation>MBAP: transaction id %1, protocol id %2, length %3, unit id %4</translation>
    </message>
    <message>
        <source>MBAP：无法识别的报文头</source>
        <translation>MBAP: no header that can be read</translation>
    </message>
</context>
<context>
    <name>window::JournalWindow</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>程序</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>原值</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>写入值</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>修改记录</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>%1 条记录：%2</source>
        <translation>%1 entries: %2</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>已损坏</source>
        <translation>damaged</translation>
    </message>
    <message>
        <source>第 %1 字节起 %2 字节不是记录：%3</source>
        <translation>%2 bytes from byte %1 are no entry: %3</translation>
    </message>
    <message>
        <source>最新的 %1 条记录（向下滚动看更早的）：%2</source>
        <translation>the newest %1 entries (scroll down for older ones): %2</translation>
    </message>
    <message>
        <source>（%1 处已损坏）</source>
        <translation> (%1 damaged)</translation>
    </message>
</context>
<context>
    <name>window::LineWindow</name>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>checksum error</translation>
    </message>
    <message>
        <source>应答有误</source>
        <translation>bad reply</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>调试向导</source>
        <translation>Commissioning</translation>
    </message>
    <message>
        <source>站号 %1 已改为 %2</source>
        <translation>Station %1 is now %2</translation>
    </message>
    <message>
        <source>站号 %1 未能改为 %2（%3）</source>
        <translation>Station %1 was not changed to %2 (%3)</translation>
    </message>
    <message>
        <source>请只接上一个新传感器：它将得到站号 %1</source>
        <translation>Connect one new sensor alone: it gets station %1</translation>
    </message>
    <message>
        <source>站号 %1 已有传感器应答：跳过</source>
        <translation>Station %1 already answers on the line: passed over</translation>
    </message>
    <message>
        <source>两个传感器同时应答：请一次只接一个；未作任何修改</source>
        <translation>Two sensors answer at once: connect one at a time; nothing was changed</translation>
    </message>
    <message>
        <source>应答的传感器站号为 %1，是列表中的站号：请只接上一个新传感器</source>
        <translation>The sensor that answers is at %1, a number of the list: connect a new sensor alone</translation>
    </message>
    <message>
        <source>站号 %1  照度 %2  正常</source>
        <translation>station %1  lux %2  ok</translation>
    </message>
    <message>
        <source>改为站号 %1 失败（%2）</source>
        <translation>The change to station %1 failed (%2)</translation>
    </message>
    <message>
        <source>：站号 %1 现在有应答，请先检查</source>
        <translation>: station %1 answers now; check it before going on</translation>
    </message>
    <message>
        <source>：未作任何修改</source>
        <translation>; nothing was changed</translation>
    </message>
    <message>
        <source>改为站号 %1 后检查未通过：传感器现在在 %2</source>
        <translation>The check after the change to %1 failed: the sensor now answers at %2</translation>
    </message>
    <message>
        <source>未知站号</source>
        <translation>an unknown station</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>照度 (LX)</source>
        <translation>Lux (LX)</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>响应 (ms)</source>
        <translation>Reply (ms)</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>右键单击一行：修改站号</source>
        <translation>Right-click a row: change the station number</translation>
    </message>
    <message>
        <source>不知道：读地址</source>
        <translation>unknown: read the address</translation>
    </message>
    <message>
        <source>拔下后自动接着找下一个</source>
        <translation>Go on by itself once the sensor is unplugged</translation>
    </message>
    <message>
        <source>要分配的站号（1-35）</source>
        <translation>Numbers to give (1-35)</translation>
    </message>
    <message>
        <source>新传感器现在的站号</source>
        <translation>Number new sensors have now</translation>
    </message>
    <message>
        <source>① 接上一个传感器</source>
        <translation>① Connect one sensor</translation>
    </message>
    <message>
        <source>② 已找到</source>
        <translation>② Found</translation>
    </message>
    <message>
        <source>③ 分配站号</source>
        <translation>③ Numbered</translation>
    </message>
    <message>
        <source>④ 检查</source>
        <translation>④ Checked</translation>
    </message>
    <message>
        <source>⑤ 下一个</source>
        <translation>⑤ Next</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>正在扫描线路…</source>
        <translation>Scanning the line…</translation>
    </message>
    <message>
        <source>没有传感器应答</source>
        <translation>No sensor answered</translation>
    </message>
    <message numerus="yes">
        <source>找到 %n 个站点，依次轮询</source>
        <translation>
            <numerusform>Found %n station; polling it</numerusform>
            <numerusform>Found %n stations; polling them in turn</numerusform>
        </translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>修改站号 %1…</source>
        <translation>Change station %1…</translation>
    </message>
    <message>
        <source>修改站号</source>
        <translation>Change station number</translation>
    </message>
    <message>
        <source>将站号 %1 改为</source>
        <translation>Change station %1 to</translation>
    </message>
    <message>
        <source>站号范围为：1-35</source>
        <translation>Range: 1-35</translation>
    </message>
    <message>
        <source>主窗口正在循环查询：请先按“停止”，线路上一次只能有一个请求。</source>
        <translation>The main window is polling: press 停止 (Stop) first; the line carries one request at a time.</translation>
    </message>
    <message>
        <source>串口未打开：已停止</source>
        <translation>The port is not open: stopped</translation>
    </message>
    <message>
        <source>线路未在轮询：请先扫描。</source>
        <translation>The line is not being polled: scan it first.</translation>
    </message>
    <message>
        <source>这个站号在线路上已有传感器应答：请换一个站号。</source>
        <translation>A sensor already answers at this number on the line: choose another number.</translation>
    </message>
    <message>
        <source>上一个站号修改尚未完成。</source>
        <translation>The last change of a station number has not finished yet.</translation>
    </message>
    <message>
        <source>要分配的站号应在 1-35 之间，例如 2-21 或 2,4,7-9。</source>
        <translation>The numbers to give are 1 to 35, for example 2-21 or 2,4,7-9.</translation>
    </message>
    <message>
        <source>新传感器现在的站号应在 1-247 之间，不知道时留空。</source>
        <translation>The number new sensors have now is 1 to 247; leave it empty when it is not known.</translation>
    </message>
    <message>
        <source>已完成：拔下它，再接上下一个</source>
        <translation>Done: unplug it, then connect the next one</translation>
    </message>
    <message>
        <source>已完成：换上下一个，再按“下一个”</source>
        <translation>Done: connect the next one instead, then press Next</translation>
    </message>
    <message>
        <source>已分配 %1 个站号：%2</source>
        <translation>Numbered %1: %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>所有波特率</source>
        <translation>All rates</translation>
    </message>
    <message>
        <source>依次在 4800、9600、14400、19200 波特扫描；之后只轮询串口波特率下的站点</source>
        <translation>Scan at 4800, 9600, 14400 and 19200 baud in turn; then poll only the stations at the port&apos;s rate</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>与串口的波特率不同：不轮询</source>
        <translation>Not the port&apos;s rate: not polled</translation>
    </message>
    <message>
        <source>经网关：波特率是网关自己的设置，只在它下扫描一遍</source>
        <translation>Through a gateway: the rate is the gateway&apos;s own setting, and the scan makes one pass at it</translation>
    </message>
</context>
<context>
    <name>window::MainWindow</name>
    <message>
        <source>误码率</source>
        <translation>Replies (error rate)</translation>
    </message>
    <message>
        <source>测试统计</source>
        <translation>Polls</translation>
    </message>
    <message>
        <source>将地址</source>
        <translation>Change address</translation>
    </message>
    <message>
        <source>改为</source>
        <translation>to</translation>
    </message>
    <message>
        <source>上次打开失败：</source>
        <translation>Last open failed: </translation>
    </message>
</context>
<context>
    <name>window::TrendWindow</name>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow latest</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>时间跨度</source>
        <translation>Time span</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>无法保存图片：%1</source>
        <translation>Cannot save the image: %1</translation>
    </message>
    <message>
        <source>无法保存数据：%1
%2</source>
        <translation>Cannot save the data: %1
%2</translation>
    </message>
</context>
</TS>
