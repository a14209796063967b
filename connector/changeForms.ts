// The input rules of a change batch: what an assistant's batch must pass before
// anything runs, published as the preview tool's input schema with the field
// descriptions the assistant reads. Every change is a closed object; a key its
// action does not define is refused here, before the batch reaches the ledger.

import { ENTRY_TYPES, FREQUENCIES, LIMITS, PATTERNS, WEEKEND_ADJUSTMENTS } from "../ui/core/records";
import { z } from "../ui/core/rules";

// Shared value forms. Where a form is a record rule, its bound is the record
// rules' own, so the two cannot drift.
const Key = z.string().trim().min(1).max(280);
const Amount = z.number().gt(0).lte(1_000_000_000).describe("Positive amount in currency units with at most two decimals.");
const AmountText = z.string().regex(/^\d{1,10}(?:\.\d{1,2})?$/);
const AmountTextOrEmpty = z.union([AmountText, z.literal("")]);
const DateForm = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);
const EntryTypeForm = z.enum(ENTRY_TYPES);
const Tags = z.array(z.string().trim().min(1).max(LIMITS.tag)).max(LIMITS.tags);
const CategoryReference = z
  .string()
  .trim()
  .min(1)
  .max(280)
  .describe("Existing category ID or name matching the entry type.");

const categoryFields = {
  name: z.string().trim().min(1).max(LIMITS.categoryName),
  color: z.string().regex(/^#[0-9a-fA-F]{6}$/).optional(),
  budgetLimit: Amount.nullable().optional(),
  rollover: z.boolean().optional(),
  rolloverFrom: z.string().regex(/^\d{4}-\d{2}$/).optional(),
};
const CategoryValues = z.strictObject({ type: EntryTypeForm, ...categoryFields });
const CategoryChanges = z.strictObject({ ...categoryFields, name: categoryFields.name.optional() });

const entryFields = {
  type: EntryTypeForm,
  category: CategoryReference,
  amount: Amount,
  description: z.string().max(LIMITS.description),
};
const transactionFields = {
  ...entryFields,
  date: DateForm,
  merchant: z.string().max(LIMITS.merchant).optional(),
  person: z.string().max(LIMITS.person).optional(),
  refund: z.boolean().optional(),
  tags: Tags.optional(),
};
const TransactionValues = z.strictObject(transactionFields);
const TransactionChanges = TransactionValues.partial();

const CustomFrequencyForm = z.discriminatedUnion("type", [
  z.strictObject({ type: z.literal("weekly"), weekdays: z.array(z.int().min(0).max(6)).min(1).max(LIMITS.weekdays) }),
  z.strictObject({ type: z.literal("monthly"), monthDays: z.array(z.int().min(-1).max(31)).min(1).max(LIMITS.monthDays) }),
  z.strictObject({ type: z.literal("interval"), intervalDays: z.int().min(1).max(LIMITS.intervalDays) }),
]);
const ScheduleValues = z.strictObject({
  ...entryFields,
  frequency: z.enum(FREQUENCIES),
  startDate: DateForm,
  endDate: DateForm.nullable().optional(),
  paused: z.boolean().optional(),
  weekendAdjustment: z.enum(WEEKEND_ADJUSTMENTS).optional(),
  customFrequency: CustomFrequencyForm.optional(),
});
const ScheduleChanges = ScheduleValues.partial();

const ReceiptLineForm = z.strictObject({
  description: z.string().min(1).max(500),
  amount: AmountText,
  itemCode: z.string().regex(PATTERNS.itemCode).optional(),
  barcode: z.string().regex(PATTERNS.barcode).optional(),
  discount: AmountTextOrEmpty.optional(),
  learned: z.boolean().optional(),
  category: z.string().min(1).max(LIMITS.categoryName).describe("Expense category name. A new name creates a category."),
  person: z.string().max(LIMITS.person).optional(),
  tags: Tags.optional(),
});
const ReceiptValues = z.strictObject({
  merchant: z.string().min(1).max(LIMITS.merchant),
  date: DateForm,
  total: AmountText,
  tax: AmountTextOrEmpty.optional(),
  discount: AmountTextOrEmpty.optional().describe("All discounts, including item-linked discounts, counted once."),
  prepaid: z
    .strictObject({
      label: z.enum(["Shop Card", "Gift card", "Store credit"]),
      amount: AmountText,
      remaining: AmountText.optional(),
    })
    .optional(),
  subtotalVerified: z.boolean().optional(),
  recordRemaining: z
    .boolean()
    .optional()
    .describe("Only for an existing gift card or store credit. True records the remaining balance instead of the full purchase."),
  lines: z.array(ReceiptLineForm).min(1).max(100),
});
export type ReceiptValues = z.output<typeof ReceiptValues>;

const RowKey = Key.describe("Stable source row key for deduplication. Never use credentials or account numbers.");
const PaymentId = Key.describe("Existing payment to split. Supply this if a payment matches.");

const action = <A extends string>(name: A) => z.literal(name);
export const ChangeForm = z.discriminatedUnion("action", [
  z.strictObject({ action: action("create_category"), values: CategoryValues }),
  z.strictObject({ action: action("update_category"), id: Key, values: CategoryChanges }),
  z.strictObject({ action: action("delete_category"), id: Key }),
  z.strictObject({ action: action("add_transaction"), values: TransactionValues, rowKey: RowKey.optional() }),
  z.strictObject({ action: action("update_transaction"), id: Key, values: TransactionChanges }),
  z.strictObject({ action: action("delete_transaction"), id: Key }),
  z.strictObject({ action: action("create_schedule"), values: ScheduleValues }),
  z.strictObject({ action: action("update_schedule"), id: Key, values: ScheduleChanges }),
  z.strictObject({ action: action("delete_schedule"), id: Key }),
  z.strictObject({ action: action("record_receipt"), values: ReceiptValues, paymentId: PaymentId.optional() }),
]);
export const ChangeBatchForm = z.array(ChangeForm).min(1).max(100);
export type Change = z.output<typeof ChangeForm>;
