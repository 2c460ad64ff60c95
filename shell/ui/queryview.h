#pragma once

#include "core/query/queryhandle.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>

class QStackedLayout;

namespace orv {
class I18nProvider;
} // namespace orv

namespace orv::ui {

class AlertBox;
class Button;
class EmptyState;
class LoadingPanel;

// Shows one query (an orv::QueryHandle) the way every screen does:
//   Loading  nothing to show yet: placeholder rows or a spinner, as the screen chose;
//   Failed   the read failed with nothing to show: the error's catalogue text in an error
//            AlertBox and a Retry button that reads the key again;
//   Empty    the answer is there and the screen's test says it holds nothing: its EmptyState;
//   Content  the screen's widget.
// An answer already shown stays shown when a later read fails: the failure only counts while
// there is nothing else to show.
//
// It follows the handle's `changed` and the catalogue's `languageChanged` (the retry, loading
// and error texts are drawn again). The handle is not owned and may be destroyed first (the view
// then shows Loading). Content and empty state are owned. `i18n` must outlive the view.
class QueryView final : public QWidget {
    Q_OBJECT

public:
    enum class State { Loading, Failed, Empty, Content };
    enum class LoadingStyle { Skeleton, Spinner };
    // Whether the handle's data holds nothing to show.
    using EmptyTest = std::function<bool(const QVariant &data)>;

    explicit QueryView(I18nProvider &i18n, QWidget *parent = nullptr);
    ~QueryView() override;

    void setHandle(QueryHandle *handle);
    [[nodiscard]] QueryHandle *handle() const { return m_handle; }

    // Skeleton: `rows` placeholder rows (the default, 5); Spinner: a spinner with "Loading…".
    void setLoadingStyle(LoadingStyle style, int rows = 5);
    [[nodiscard]] LoadingStyle loadingStyle() const { return m_loadingStyle; }

    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }
    void setEmptyState(EmptyState *state);
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    // Without a test, an answer is never empty.
    void setEmptyTest(EmptyTest test);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] AlertBox *alertBox() const { return m_alert; }
    [[nodiscard]] Button *retryButton() const { return m_retry; }
    [[nodiscard]] LoadingPanel *loadingPanel() const { return m_spinner; }

    // Decides the state again: for when what the empty test reads changed outside the handle.
    void refresh();

Q_SIGNALS:
    void stateChanged(orv::ui::QueryView::State state);

private:
    [[nodiscard]] State currentState() const;
    void buildLoadingPage(int rows);
    void retranslate();
    void showError();
    void retry();

    I18nProvider &m_i18n;
    QPointer<QueryHandle> m_handle;
    QList<QMetaObject::Connection> m_handleConnections;
    QStackedLayout *m_stack;
    QWidget *m_loadingPage = nullptr;
    LoadingPanel *m_spinner = nullptr;
    QWidget *m_failedPage;
    AlertBox *m_alert;
    Button *m_retry;
    QWidget *m_emptyPage;
    QWidget *m_contentPage;
    QPointer<EmptyState> m_empty;
    QPointer<QWidget> m_content;
    EmptyTest m_isEmpty;
    LoadingStyle m_loadingStyle = LoadingStyle::Skeleton;
    State m_state = State::Loading;
};

} // namespace orv::ui
