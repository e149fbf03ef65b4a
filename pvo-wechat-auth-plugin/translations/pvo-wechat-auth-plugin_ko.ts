<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko">
<context>
    <name>LoginWidget</name>
    <message>
        <location filename="../login_widget.cpp" line="+165"/>
        <source>Authentication Success</source>
        <translation>인증 성공</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Getting QR code now</source>
        <translation>QR 코드를 가져오는 중</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login with WeChat</source>
        <translation>WeChat으로 로그인</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Network Connection Failure</source>
        <translation>네트워크 연결 실패</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please check the network connection status, or use other ways to log in</source>
        <translation>네트워크 연결 상태를 확인하거나 다른 방법으로 로그인하세요</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server access is abnormal, please refresh and try again</source>
        <translation>서버 접속 오류, 새로 고침 후 다시 시도하세요</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to get QR code, please refresh and try again</source>
        <translation>QR 코드 가져오기 실패, 새로 고침 후 다시 시도하세요</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to the local account</source>
        <translation>YRA ID가 로컬 계정에 연결되어 있지 않습니다</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to WeChat</source>
        <translation>YRA ID가 WeChat에 연결되어 있지 않습니다</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, WeChat does not match</source>
        <translation>인증 실패, WeChat이 일치하지 않습니다</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, please refresh and try again</source>
        <translation>인증 실패, 새로 고침 후 다시 시도하세요</translation>
    </message>
</context>
<context>
    <name>QrStateFrame</name>
    <message>
        <location filename="../qr_state_frame_accessible.cpp" line="+20"/>
        <source>WeChat login QR code</source>
        <translation>WeChat 로그인 QR 코드</translation>
    </message>
    <message>
        <location filename="../refresh_button_accessible.cpp" line="+43"/>
        <source>Refresh QR code</source>
        <translation>QR 코드 새로 고침</translation>
    </message>
</context>
</TS>
