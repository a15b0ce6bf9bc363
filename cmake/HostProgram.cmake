# A test program that hosts the built plug-in. It has its own copy of JUCE with plug-in hosting on,
# so it compiles the engine sources that its checks read (the parameter table, its texts and the
# factory programs) rather than linking the plug-in's shared code.
function(lirondo4_add_host_program target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/engine/text/ParamTable.cpp
        ${PROJECT_SOURCE_DIR}/engine/text/ParamText.cpp
        ${PROJECT_SOURCE_DIR}/engine/text/ParamLayout.cpp
        ${PROJECT_SOURCE_DIR}/engine/text/NumberText.cpp
        ${PROJECT_SOURCE_DIR}/engine/sound/FactoryPrograms.cpp
        ${PROJECT_SOURCE_DIR}/engine/sound/Tones.cpp
        ${PROJECT_SOURCE_DIR}/engine/sound/ShapeDefaults.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    # Modal loops let a check wait for a plug-in's asynchronous reports (latency, parameters).
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_recommended_config_flags)
endfunction()
