<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>LoginWidget</name>
    <message>
        <location filename="../login_widget.cpp" line="+165"/>
        <source>Authentication Success</source>
        <translation>Authentication Success</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Getting QR code now</source>
        <translation>Getting QR code now</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login with WeChat</source>
        <translation>Login with WeChat</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Network Connection Failure</source>
        <translation>Network Connection Failure</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please check the network connection status, or use other ways to log in</source>
        <translation>Please check the network connection status, or use other ways to log in</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server access is abnormal, please refresh and try again</source>
        <translation>Server access is abnormal, please refresh and try again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to get QR code, please refresh and try again</source>
        <translation>Failed to get QR code, please refresh and try again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to the local account</source>
        <translation>YRA ID is not bound to the local account</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to WeChat</source>
        <translation>YRA ID is not bound to WeChat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, WeChat does not match</source>
        <translation>Verification failed, WeChat does not match</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, please refresh and try again</source>
        <translation>Verification failed, please refresh and try again</translation>
    </message>
</context>
<context>
    <name>QrStateFrame</name>
    <message>
        <location filename="../qr_state_frame_accessible.cpp" line="+20"/>
        <source>WeChat login QR code</source>
        <translation>WeChat login QR code</translation>
    </message>
    <message>
        <location filename="../refresh_button_accessible.cpp" line="+43"/>
        <source>Refresh QR code</source>
        <translation>Refresh QR code</translation>
    </message>
</context>
</TS>
