# Shared build settings for our own targets.

set(ORV_APP_ID "com.orvanta.global.desktop")
string(LENGTH "${ORV_APP_ID}" _orv_id_len)
if(NOT _orv_id_len EQUAL 26)
    message(FATAL_ERROR "The application identifier must be 26 characters long")
endif()

# Warnings are errors on our code only; Qt, QCoro and ICU headers are system headers. The fuzz
# build (clang) warns where g++ does not: there they stay warnings and never stop that build.
function(orv_target_defaults target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic $<$<NOT:$<BOOL:${ORV_FUZZ}>>:-Werror>
        $<$<CXX_COMPILER_ID:GNU>:-Wno-error=maybe-uninitialized>)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
        QT_NO_KEYWORDS)
endfunction()

# Precompiled headers: only the Qt class headers we actually use (module-wide headers made
# builds slower when measured).
set(ORV_PCH_CORE
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
    <QtCore/QJsonObject> <QtCore/QJsonDocument> <QtCore/QJsonArray> <QtCore/QJsonValue>
    <QtCore/QHash> <QtCore/QList> <QtCore/QVariant> <QtCore/QPointer> <QtCore/QTimer>
    <optional> <functional> <memory> <vector>)
set(ORV_PCH_WIDGETS ${ORV_PCH_CORE}
    <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout> <QtWidgets/QPushButton>
    <QtGui/QPainter> <QtGui/QColor> <QtGui/QPalette>)

function(orv_pch target kind)
    if(ORV_PCH)
        target_precompile_headers(${target} PRIVATE ${ORV_PCH_${kind}})
    endif()
endfunction()

# A subsystem library: static once it has sources, an interface target until then, so the
# dependency graph of the subsystems is fixed from the start.
function(orv_add_subsystem name)
    cmake_parse_arguments(ARG "" "PCH" "SOURCES;PUBLIC_LIBS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
        orv_target_defaults(${name})
        if(ARG_PCH)
            orv_pch(${name} ${ARG_PCH})
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    endif()
endfunction()

# A Qt Test executable registered with CTest. Widget tests run on the offscreen platform;
# ENV adds or overrides variables; LABELS groups tests (keychain, xcb, ...).
function(orv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;LABELS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    orv_target_defaults(${name})
    # The hub's WebSocket is a module next to the program (realtime/signalr/websocketchannel.h):
    # tests that may open it load it from the build's program folder (tests/support/modulefolder.cpp).
    if(TARGET orv_test_modules AND ("orv_realtime" IN_LIST ARG_LIBS OR "orv_host" IN_LIST ARG_LIBS))
        target_link_libraries(${name} PRIVATE orv_test_modules)
        add_dependencies(${name} orvanta-websocket)
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Each test process (and the programs it starts) gets its own refresh-lock folder, so tests
    # running in parallel never wait on each other's token refresh.
    set(_env "QT_QPA_PLATFORM=offscreen" "ORV_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
        "QT_LOGGING_RULES=*.debug=false" "ORV_LOCK_DIR=${CMAKE_BINARY_DIR}/test-locks/${name}")
    list(APPEND _env ${ARG_ENV})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 120)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_PROPERTIES)
        set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
    endif()
endfunction()
