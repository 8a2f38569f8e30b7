#include "features/dashboard/onboarding_card.h"

#include <QShowEvent>

namespace tesmaro {

OnboardingCard::OnboardingCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {}

std::vector<_Step> OnboardingCard::steps() const { return {}; }

bool OnboardingCard::showing() const { return false; }

void OnboardingCard::showEvent(QShowEvent *event) { QWidget::showEvent(event); }

void OnboardingCard::changeEvent(QEvent *event) { QWidget::changeEvent(event); }

QCoro::Task<> OnboardingCard::_load() { co_return; }

QCoro::Task<> OnboardingCard::_mark(QString key, bool value) {
    Q_UNUSED(key);
    Q_UNUSED(value);
    co_return;
}

void OnboardingCard::rebuild() {}

bool OnboardingCard::done(const _Step &) const { return false; }

} // namespace tesmaro
